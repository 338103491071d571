#pragma once
// Splits the download port's byte stream into datagrams: the bytes between two 0x7E flags are
// unstuffed (0x7D x -> x ^ 0x20), their CRC checked and their 9-byte header decoded. Takes
// input in chunks of any size; pure computation, so a fuzz target can drive it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/CardInterface.h"

namespace cardsim {

enum class FrameStatus {
    Ok,
    TooShort,          // fewer bytes than a header and a CRC
    BadCrc,            // the CRC over everything but the last two bytes does not match them
    EscapeBeforeFlag,  // a 0x7D as the last byte of a frame, right before its closing flag
    TooLong,           // more than the card takes; dropped up to the next flag
};
const char* FrameStatusName(FrameStatus status);

struct ParsedDatagram {
    uint8_t type = 0;
    uint32_t loadAddr = 0;
    uint32_t runAddr = 0;
    std::vector<uint8_t> payload;
};

struct ParsedFrame {
    FrameStatus status = FrameStatus::Ok;
    ParsedDatagram datagram;     // filled only when status is Ok
    size_t unstuffedLength = 0;  // header, payload and CRC bytes after unstuffing
};

// Decodes one unstuffed frame body: header, payload, CRC (low byte first).
ParsedFrame DecodeFrame(const uint8_t* body, size_t size);

class FrameParser {
  public:
    // The largest unstuffed body the card takes: twice the largest frame the tool sends.
    static constexpr size_t kDefaultMaxBodySize = 0x80000;

    explicit FrameParser(size_t maxBodySize = kDefaultMaxBodySize);

    // Feeds the next chunk and returns the frames it completed, in order. Two flags in a row
    // (an empty frame) are not reported, only counted; bytes before the first flag are dropped.
    std::vector<ParsedFrame> Feed(const uint8_t* data, size_t size);

    // Drops a partial frame and waits for the next flag again.
    void Reset();

    bool InFrame() const { return m_inFrame; }
    size_t EmptyFrames() const { return m_emptyFrames; }
    size_t DroppedBytes() const { return m_droppedBytes; }  // bytes seen before any flag

  private:
    size_t BodySize() const { return m_headerSize + m_rest.size(); }
    void Unstuff(const uint8_t* at, const uint8_t* end);
    void Append(const uint8_t* bytes, size_t count);
    void FoldCrc();
    void CloseFrame(std::vector<ParsedFrame>& out);
    void ClearBody();

    size_t m_maxBodySize;
    // The unstuffed body: its header apart, so that the rest can become the payload as it
    // stands (the CRC's two bytes are cut off its end).
    uint8_t m_header[card::kDatagramHeaderSize] = {};
    size_t m_headerSize = 0;
    std::vector<uint8_t> m_rest;
    size_t m_restHint = 0;  // the last datagram's size after its header, to reserve for the next
    // The CRC runs over the body as it arrives, up to the last two bytes that may be the CRC.
    uint16_t m_crc = 0;
    size_t m_crcDone = 0;  // body bytes folded into m_crc
    bool m_inFrame = false;
    bool m_escaped = false;
    bool m_tooLong = false;
    size_t m_emptyFrames = 0;
    size_t m_droppedBytes = 0;
};

}  // namespace cardsim
