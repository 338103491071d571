#pragma once
// What the tool sends to the KR9300E card and what it relies on the card to answer. The tool
// and the simulated card both take these from here.

#include <cstddef>
#include <cstdint>

namespace card {

// Device description texts of the card's two USB virtual serial ports (substrings).
inline constexpr char kAtPortDescription[] = "Korvan ZOKA Diagnoses";  // normal firmware
inline constexpr char kDownloadPortDescription[] = "KR9200 USB VCOM";  // download mode

// AT port commands, sent without a terminating NUL.
inline constexpr char kHardwareVersionQuery[] = "\r\nAT^HVER=\r\n";  // 12 bytes
inline constexpr size_t kHardwareVersionQueryLength = sizeof(kHardwareVersionQuery) - 1;
inline constexpr char kDownloadModeCommand[] = "AT^DDLOAD=1\r\n";  // 13 bytes
inline constexpr size_t kDownloadModeCommandLength = sizeof(kDownloadModeCommand) - 1;

// The hardware versions the tool supports.
inline constexpr char kVersionSamsung[] = "2.00.00";  // sumsang.cfg, datafile_s
inline constexpr char kVersionHynix[] = "2.10.00";    // hynix.cfg, datafile_h

// Download port: the unframed handshake byte, repeated until the card is ready.
inline constexpr uint8_t kHandshakeByte = 0x7E;

// Every answer on the download port is a 5-byte block; only byte 1 carries the code.
inline constexpr size_t kReplySize = 5;
inline constexpr size_t kReplyCodeIndex = 1;

inline constexpr uint8_t DL_REPLY_READY = 0x80;   // handshake answered
inline constexpr uint8_t DL_REPLY_ACK = 0x81;     // data datagram accepted
inline constexpr uint8_t DL_REPLY_DONE = 0x82;    // final datagram: image complete
inline constexpr uint8_t DL_REPLY_RESEND = 0x01;  // error: send again (fatal on the third send)
inline constexpr uint8_t DL_REPLY_ERROR2 = 0x02;  // error: fatal
inline constexpr uint8_t DL_REPLY_ERROR3 = 0x03;  // error: fatal

// Datagram frame: flag, stuffed (header, payload, CRC), flag.
inline constexpr uint8_t kFrameFlag = 0x7E;
inline constexpr uint8_t kFrameEscape = 0x7D;
inline constexpr uint8_t kFrameEscapeXor = 0x20;
inline constexpr size_t kDatagramHeaderSize = 9;  // type, load address, run address
inline constexpr size_t kDatagramCrcSize = 2;
inline constexpr uint8_t kFinalDatagramType = 0xFF;
inline constexpr uint32_t kNoRunAddress = 0xFFFFFFFF;

}  // namespace card
