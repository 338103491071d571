/*
 * Builds the expected writes from the image and checks a recording against them. ReferenceFrames
 * walks the segment entries and cuts their data into chunks, Frame turns a chunk into a datagram,
 * and WritesFollowFrames matches the recorded writes in order, letting the latest frame repeat.
 * One data buffer serves the whole image and is not cleared between chunks, so a short chunk goes
 * out with older bytes behind it.
 */
#include "transfer/ReferenceFrames.h"

namespace {

constexpr size_t kFirstRecord = 98;  // after the 96-byte header and 2 skipped bytes
constexpr size_t kSegmentTrailer = 2;
constexpr size_t kDataBufferSize = 0x40000;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Entry 1, for example, has its length at byte 16 + 8 + 4 = 28. The value is taken as signed, and
// the caller skips a negative length like a zero one.
int32_t SegmentLength(const Bytes& image, int entry) {
    return int32_t(Le32(&image[16 + 8 * size_t(entry) + 4]));
}

uint16_t BitwiseCrc(const Bytes& bytes) {
    uint16_t crc = 0;
    for (uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (crc & 0x8000) != 0;
            const bool in = ((byte >> bit) & 1) != 0;
            crc = uint16_t(crc << 1);
            if (top != in) crc ^= 0x1021;
        }
    }
    return crc;
}

void PutLe32(Bytes& out, uint32_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(value >> (8 * k)));
}

Bytes Frame(uint8_t type, uint32_t loadAddr, uint32_t runAddr, const uint8_t* payload,
            size_t length) {
    Bytes body = {type};
    PutLe32(body, loadAddr);
    PutLe32(body, runAddr);
    body.insert(body.end(), payload, payload + length);
    const uint16_t crc = BitwiseCrc(body);
    // The CRC goes in low byte first and before the stuffing, so its own bytes are stuffed like
    // the rest: 0x7E becomes 0x7D 0x5E, and 0x7D becomes 0x7D 0x5D. Inside a frame 0x7E therefore
    // never occurs.
    body.push_back(uint8_t(crc));
    body.push_back(uint8_t(crc >> 8));

    Bytes frame = {0x7E};
    for (uint8_t byte : body) {
        if (byte == 0x7E || byte == 0x7D) {
            frame.push_back(0x7D);
            frame.push_back(uint8_t(byte ^ 0x20));
        } else {
            frame.push_back(byte);
        }
    }
    frame.push_back(0x7E);
    return frame;
}

}  // namespace

std::vector<Bytes> ReferenceFrames(const Bytes& image, const SegmentAddresses& addresses,
                                   uint32_t payloadSize) {
    std::vector<Bytes> frames;
    if (image.size() < kFirstRecord) return frames;
    // payloadSize must lie between 1 and this size: Frame reads that many bytes from the buffer,
    // and with 0 `remaining` would never go down.
    Bytes data(kDataBufferSize, 0);
    size_t at = kFirstRecord;
    uint32_t runAddr = 0xFFFFFFFF;
    for (int entry = 0; entry < kSegmentCount; ++entry) {
        int32_t remaining = SegmentLength(image, entry);
        if (remaining <= 0) continue;
        if (at >= image.size()) return frames;
        const uint8_t type = image[at++];
        uint32_t loadAddr = addresses[size_t(entry)].dwLoadAddr;
        runAddr = addresses[size_t(entry)].dwRunAddr;
        while (remaining > 0) {
            const size_t chunk = std::min(size_t(remaining), size_t(payloadSize));
            if (image.size() - at < chunk) return frames;
            std::copy_n(image.begin() + long(at), chunk, data.begin());
            at += chunk;
            remaining -= int32_t(chunk);
            // A full payload is sent even for a short chunk. With 640 bytes and a payload of 256,
            // the third chunk brings 128 new bytes, and the other 128 are the tail of the second.
            frames.push_back(Frame(type, loadAddr, runAddr, data.data(), payloadSize));
            loadAddr += payloadSize;
        }
        at += kSegmentTrailer;
    }
    // The final frame carries the run address of the last segment that had data, or 0xFFFFFFFF if
    // there was none, and the first byte of the data buffer as its payload.
    frames.push_back(Frame(0xFF, 0, runAddr, data.data(), 1));
    return frames;
}

::testing::AssertionResult WritesFollowFrames(const std::vector<Bytes>& writes,
                                              const std::vector<Bytes>& frames) {
    size_t w = 0;
    while (w < writes.size() && writes[w] == Bytes{0x7E}) ++w;
    size_t next = 0;  // the next frame not yet written
    for (; w < writes.size(); ++w) {
        if (next > 0 && writes[w] == frames[next - 1]) continue;
        if (next < frames.size() && writes[w] == frames[next]) {
            ++next;
            continue;
        }
        return ::testing::AssertionFailure()
               << "write " << w << " (" << writes[w].size() << " bytes) is neither frame " << next
               << " of " << frames.size() << " nor a resend of the one before";
    }
    return ::testing::AssertionSuccess() << next << " of " << frames.size() << " frames written";
}
