#pragma once
// What the simulated card has received and how it answered, for tests and the CLI.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/CardConfig.h"
#include "cardsim/FrameParser.h"

namespace cardsim {

struct FrameRecord {
    FrameStatus status = FrameStatus::Ok;
    int dataFrameNumber = 0;  // 1, 2, ... for data datagrams; 0 for the final and bad frames
    uint8_t type = 0;
    uint32_t loadAddr = 0;
    uint32_t runAddr = 0;
    size_t payloadLength = 0;
    std::vector<uint8_t> reply;  // the bytes the card answered with; empty: none
    bool accepted = false;       // written into flash
    bool disconnected = false;   // the download port went away after it
};

struct Transcript {
    CardMode mode = CardMode::Unplugged;
    int plugCount = 0;  // how often the card has come up (start, Plug, reboot)

    // The AT port: every line received, without its CR/LF.
    std::vector<std::string> atCommands;
    int versionQueries = 0;
    int downloadModeCommands = 0;
    int otherAtCommands = 0;

    // The download port.
    int handshakeBytesIgnored = 0;  // 0x7E bytes before the card was ready
    int handshakeReplies = 0;       // ready answers sent
    size_t emptyFrames = 0;         // flags with nothing between them, after the handshake
    std::vector<FrameRecord> frames;
    int dataFrames = 0;
    int badFrames = 0;
    int finalFrames = 0;
    bool complete = false;  // a final datagram was answered with DL_REPLY_DONE

    int atOpens = 0;        // successful OpenPort calls on the AT port
    int downloadOpens = 0;  // and on the download port
};

// One line per event, for people.
std::string FormatTranscript(const Transcript& transcript);

}  // namespace cardsim
