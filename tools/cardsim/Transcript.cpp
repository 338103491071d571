/*
 * Turns a Transcript into readable text: the card's state, the AT port's counts and commands, the
 * download port's counts, one line per frame, then the totals. FormatTranscript sets the order and
 * FrameLine writes the frame lines, using Hex for fixed-width numbers and Bytes for replies. It
 * only reads the transcript passed in.
 */
#include "cardsim/Transcript.h"

#include <cstdio>

namespace cardsim {
namespace {

std::string Hex(unsigned value, int digits) {
    // Ample room: eight digits with the prefix and the terminating zero take 11 characters.
    // `digits` is a minimum width, so Hex(1, 2) gives 0x01 and a larger value is not cut.
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Appended digit by digit: prepending to a temporary string makes GCC 12 at -O3 warn
// falsely (-Wrestrict) from inside std::string.
std::string Bytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "no answer";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a separator for each byte; the bytes 00 81 become "00 81".
    text.reserve(bytes.size() * 3);
    for (uint8_t byte : bytes) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::string FrameLine(size_t index, const FrameRecord& frame) {
    std::string line = "frame " + std::to_string(index) + ": ";
    // For a bad frame the status stands in place of type, addresses and length, but the reply is
    // still shown.
    if (frame.status != FrameStatus::Ok) {
        line += std::string("bad (") + FrameStatusName(frame.status) + ")";
    } else {
        // Among good frames, number 0 marks the final datagram.
        line += frame.dataFrameNumber > 0 ? "data #" + std::to_string(frame.dataFrameNumber)
                                          : std::string("final");
        line += " type " + Hex(frame.type, 2) + " load " + Hex(frame.loadAddr, 8) + " run " +
                Hex(frame.runAddr, 8) + " payload " + std::to_string(frame.payloadLength);
    }
    line += " -> " + Bytes(frame.reply);
    if (frame.accepted) line += ", written";
    if (frame.disconnected) line += ", then disconnected";
    return line + "\n";
}

}  // namespace

std::string FormatTranscript(const Transcript& t) {
    std::string text = std::string("card: ") + CardModeName(t.mode) + ", came up " +
                       std::to_string(t.plugCount) + " time(s)\n";
    text += "AT port: opened " + std::to_string(t.atOpens) + " time(s), " +
            std::to_string(t.versionQueries) + " version queries, " +
            std::to_string(t.downloadModeCommands) + " download-mode commands, " +
            std::to_string(t.otherAtCommands) + " other\n";
    for (const std::string& command : t.atCommands) text += "AT command: " + command + "\n";
    text += "download port: opened " + std::to_string(t.downloadOpens) + " time(s), " +
            std::to_string(t.handshakeBytesIgnored) + " handshake bytes before ready, " +
            std::to_string(t.handshakeReplies) + " ready answers, " +
            std::to_string(t.emptyFrames) + " empty frames\n";
    // This index counts every record, bad and final ones too, while the data number counts data
    // datagrams only. After one bad frame the first data datagram reads "frame 2: data #1".
    for (size_t i = 0; i < t.frames.size(); ++i) text += FrameLine(i + 1, t.frames[i]);
    text += "frames: " + std::to_string(t.dataFrames) + " data, " + std::to_string(t.badFrames) +
            " bad, " + std::to_string(t.finalFrames) + " final; download " +
            (t.complete ? "complete" : "not complete") + "\n";
    return text;
}

}  // namespace cardsim
