#pragma once
// How the simulated card behaves: its ports, its answers on the AT port and its timing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/ReplyScript.h"
#include "common/CardInterface.h"

namespace cardsim {

enum class CardMode {
    Unplugged,  // no port of the card is listed
    Normal,     // normal firmware: the AT port
    Rebooting,  // switched, the download port not yet up
    Download,   // download mode: the download port
};
const char* CardModeName(CardMode mode);

// How the first reply to "\r\nAT^HVER=\r\n" looks. All but NoReply and Raw are followed by
// the line "\r\nOK\r\n".
enum class VersionReply {
    Normal,           // "\r\n^HVER:<version>\r\n"
    Echo,             // the query echoed first, then the normal reply
    NoColon,          // "\r\n^HVER<version>\r\n"
    BlankAfterColon,  // "\r\n^HVER: <version>\r\n"
    LongLine,         // the normal line padded to kLongReplyLineLength bytes
    NoReply,          // silence
    Raw,              // rawVersionReply as it stands, nothing else
};
inline constexpr size_t kLongReplyLineLength = 40;  // longer than the tool's 29-byte lines

// A port that is listed but is not the card: it takes bytes and never answers.
struct DecoyPort {
    std::string name;
    std::string description;
    bool openable = true;        // false: OpenPort gives null, as for a port another program holds
    bool listAfterCard = false;  // listed before the card's port unless set
};

struct CardConfig {
    // The port list. An empty AT description means "Korvan ZOKA Diagnoses Interface (<name>)".
    std::string atPortName = "ttyUSB0";
    std::string atPortDescription;
    std::string downloadPortName = "ttyACM0";
    std::string downloadPortDescription = card::kDownloadPortDescription;
    // Where the card is plugged in: both of its ports are listed at this USB location (decoys at
    // none, as ports that are not on USB).
    std::string usbLocation = "1-1";
    std::vector<DecoyPort> decoys;
    CardMode initialMode = CardMode::Normal;  // Unplugged, Normal or Download
    int atOpenFailures = 0;                   // the first N opens of the AT port give null
    int downloadOpenFailures = 0;             // the first N opens of the download port give null

    // The AT port.
    std::string version = card::kVersionSamsung;
    VersionReply versionReply = VersionReply::Normal;
    std::string rawVersionReply;          // for VersionReply::Raw
    size_t replyPieceSize = 0;            // > 0: the reply goes out in pieces of this many bytes
    uint32_t replyPiecePauseMs = 0;       // between two pieces
    bool switchOnDownloadCommand = true;  // false: the card stays on its AT port
    uint32_t rebootDelayMs = 1000;        // AT port gone -> download port listed

    // The download port.
    uint32_t readyDelayMs = 0;  // after the port appears, handshake bytes are ignored this long
    ReplyScript replies;
    uint32_t flashWriteDelayMs = 0;  // before each data datagram is answered

    std::string AtDescription() const;
};

}  // namespace cardsim
