#include "cardsim/FrameParser.h"

#include <algorithm>
#include <cstring>

#include "common/CardInterface.h"
#include "link/Datagram.h"

namespace cardsim {
namespace {

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

constexpr size_t kHeaderSize = card::kDatagramHeaderSize;
constexpr size_t kCrcSize = card::kDatagramCrcSize;
constexpr size_t kMinBodySize = kHeaderSize + kCrcSize;

const uint8_t* Find(const uint8_t* at, const uint8_t* end, uint8_t byte) {
    return static_cast<const uint8_t*>(std::memchr(at, byte, size_t(end - at)));
}

// Decodes a body held as its header (all of it unless the body is shorter) and the rest;
// `crc` is the CRC over all but the body's last two bytes. A good datagram takes the rest,
// without its CRC, as its payload.
ParsedFrame DecodeParts(const uint8_t* header, size_t headerSize, std::vector<uint8_t>& rest,
                        uint16_t crc) {
    ParsedFrame frame;
    frame.unstuffedLength = headerSize + rest.size();
    if (frame.unstuffedLength < kMinBodySize) {
        frame.status = FrameStatus::TooShort;
        return frame;
    }
    const size_t crcAt = rest.size() - kCrcSize;
    const uint16_t stored = uint16_t(rest[crcAt] | rest[crcAt + 1] << 8);
    if (crc != stored) {
        frame.status = FrameStatus::BadCrc;
        return frame;
    }
    frame.datagram.type = header[0];
    frame.datagram.loadAddr = LittleEndian32(header + 1);
    frame.datagram.runAddr = LittleEndian32(header + 5);
    rest.resize(crcAt);
    frame.datagram.payload = std::move(rest);
    rest.clear();
    return frame;
}

}  // namespace

const char* FrameStatusName(FrameStatus status) {
    switch (status) {
        case FrameStatus::Ok:
            return "ok";
        case FrameStatus::TooShort:
            return "too short";
        case FrameStatus::BadCrc:
            return "bad CRC";
        case FrameStatus::EscapeBeforeFlag:
            return "0x7D before the closing flag";
        case FrameStatus::TooLong:
            return "too long";
    }
    return "?";
}

ParsedFrame DecodeFrame(const uint8_t* body, size_t size) {
    const size_t headerSize = std::min(size, kHeaderSize);
    std::vector<uint8_t> rest(body + headerSize, body + size);
    const uint16_t crc = size < kMinBodySize ? 0 : CalcCrc16(body, int32_t(size - kCrcSize));
    return DecodeParts(body, headerSize, rest, crc);
}

FrameParser::FrameParser(size_t maxBodySize) : m_maxBodySize(maxBodySize) {}

void FrameParser::Reset() {
    ClearBody();
    m_inFrame = false;
    m_escaped = false;
    m_tooLong = false;
}

void FrameParser::ClearBody() {
    m_headerSize = 0;
    m_rest.clear();
    m_crc = 0;
    m_crcDone = 0;
}

std::vector<ParsedFrame> FrameParser::Feed(const uint8_t* data, size_t size) {
    std::vector<ParsedFrame> out;
    const uint8_t* at = data;
    const uint8_t* const end = data + size;
    while (at < end) {
        const uint8_t* flag = Find(at, end, card::kFrameFlag);
        const uint8_t* runEnd = flag ? flag : end;
        if (m_inFrame) {
            Unstuff(at, runEnd);
        } else {
            m_droppedBytes += size_t(runEnd - at);
        }
        if (!flag) break;
        // A flag closes the frame before it and opens the next one.
        if (m_inFrame) CloseFrame(out);
        m_inFrame = true;
        at = flag + 1;
    }
    // While the rest of the frame is still on its way.
    if (m_inFrame) FoldCrc();
    return out;
}

// Adds the unstuffed form of [at, end), which holds no flag, to the body.
void FrameParser::Unstuff(const uint8_t* at, const uint8_t* end) {
    while (at < end && !m_tooLong) {
        if (m_escaped) {
            m_escaped = false;
            const uint8_t byte = uint8_t(*at++ ^ card::kFrameEscapeXor);
            Append(&byte, 1);
            continue;
        }
        const uint8_t* escape = Find(at, end, card::kFrameEscape);
        const uint8_t* cleanEnd = escape ? escape : end;
        Append(at, size_t(cleanEnd - at));
        if (!escape) return;
        m_escaped = true;
        at = escape + 1;
    }
}

void FrameParser::Append(const uint8_t* bytes, size_t count) {
    if (count > m_maxBodySize - BodySize()) {
        // Dropped up to the next flag; the memory goes back at once.
        m_tooLong = true;
        ClearBody();
        m_rest.shrink_to_fit();
        return;
    }
    const size_t toHeader = std::min(count, kHeaderSize - m_headerSize);
    if (toHeader > 0) std::memcpy(m_header + m_headerSize, bytes, toHeader);
    m_headerSize += toHeader;
    if (toHeader == count) return;
    if (m_rest.capacity() == 0) m_rest.reserve(std::min(m_restHint, m_maxBodySize));
    m_rest.insert(m_rest.end(), bytes + toHeader, bytes + count);
}

// Folds the body into the CRC up to its last two bytes, which may turn out to be the CRC.
void FrameParser::FoldCrc() {
    if (m_tooLong || BodySize() < m_crcDone + kCrcSize) return;
    const size_t until = BodySize() - kCrcSize;
    if (m_crcDone < m_headerSize) {
        const size_t headerUntil = std::min(until, m_headerSize);
        m_crc = UpdateCrc16(m_crc, m_header + m_crcDone, int32_t(headerUntil - m_crcDone));
        m_crcDone = headerUntil;
    }
    if (until > m_crcDone) {  // the header is complete and folded
        m_crc = UpdateCrc16(m_crc, m_rest.data() + (m_crcDone - kHeaderSize),
                            int32_t(until - m_crcDone));
        m_crcDone = until;
    }
}

void FrameParser::CloseFrame(std::vector<ParsedFrame>& out) {
    if (m_tooLong) {
        ParsedFrame frame;
        frame.status = FrameStatus::TooLong;
        out.push_back(std::move(frame));
    } else if (m_escaped) {
        ParsedFrame frame;
        frame.status = FrameStatus::EscapeBeforeFlag;
        frame.unstuffedLength = BodySize();
        out.push_back(std::move(frame));
    } else if (BodySize() == 0) {
        ++m_emptyFrames;
    } else {
        FoldCrc();
        const size_t restSize = m_rest.size();
        out.push_back(DecodeParts(m_header, m_headerSize, m_rest, m_crc));
        if (out.back().status == FrameStatus::Ok) m_restHint = restSize;
    }
    ClearBody();
    m_escaped = false;
    m_tooLong = false;
}

}  // namespace cardsim
