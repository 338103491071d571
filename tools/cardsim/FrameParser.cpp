#include "cardsim/FrameParser.h"

#include "common/CardInterface.h"
#include "link/Datagram.h"

namespace cardsim {
namespace {

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

constexpr size_t kMinBodySize = card::kDatagramHeaderSize + card::kDatagramCrcSize;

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
    ParsedFrame frame;
    frame.unstuffedLength = size;
    if (size < kMinBodySize) {
        frame.status = FrameStatus::TooShort;
        return frame;
    }
    const size_t crcAt = size - card::kDatagramCrcSize;
    const uint16_t stored = uint16_t(body[crcAt] | body[crcAt + 1] << 8);
    if (CalcCrc16(body, int32_t(crcAt)) != stored) {
        frame.status = FrameStatus::BadCrc;
        return frame;
    }
    frame.datagram.type = body[0];
    frame.datagram.loadAddr = LittleEndian32(body + 1);
    frame.datagram.runAddr = LittleEndian32(body + 5);
    frame.datagram.payload.assign(body + card::kDatagramHeaderSize, body + crcAt);
    return frame;
}

FrameParser::FrameParser(size_t maxBodySize) : m_maxBodySize(maxBodySize) {}

void FrameParser::Reset() {
    m_body.clear();
    m_inFrame = false;
    m_escaped = false;
    m_tooLong = false;
}

void FrameParser::CloseFrame(std::vector<ParsedFrame>& out) {
    if (m_tooLong) {
        ParsedFrame frame;
        frame.status = FrameStatus::TooLong;
        out.push_back(std::move(frame));
    } else if (m_escaped) {
        ParsedFrame frame;
        frame.status = FrameStatus::EscapeBeforeFlag;
        frame.unstuffedLength = m_body.size();
        out.push_back(std::move(frame));
    } else if (m_body.empty()) {
        ++m_emptyFrames;
    } else {
        out.push_back(DecodeFrame(m_body.data(), m_body.size()));
    }
    m_body.clear();
    m_escaped = false;
    m_tooLong = false;
}

std::vector<ParsedFrame> FrameParser::Feed(const uint8_t* data, size_t size) {
    std::vector<ParsedFrame> out;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == card::kFrameFlag) {
            // A flag closes the frame before it and opens the next one.
            if (m_inFrame) CloseFrame(out);
            m_inFrame = true;
            continue;
        }
        if (!m_inFrame) {
            ++m_droppedBytes;
            continue;
        }
        if (m_tooLong) continue;
        if (byte == card::kFrameEscape && !m_escaped) {
            m_escaped = true;
            continue;
        }
        if (m_body.size() >= m_maxBodySize) {
            m_tooLong = true;
            m_body.clear();
            m_body.shrink_to_fit();
            continue;
        }
        m_body.push_back(m_escaped ? uint8_t(byte ^ card::kFrameEscapeXor) : byte);
        m_escaped = false;
    }
    return out;
}

}  // namespace cardsim
