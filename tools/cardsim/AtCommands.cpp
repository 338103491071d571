/*
 * Splits incoming bytes into command lines and builds the version answer from the config alone.
 * Feed keeps an unfinished line in m_line between calls, so a command may arrive in pieces.
 * VersionReplyBytes settles NoReply and Raw itself and appends the OK line to what FirstReplyLine
 * builds for the other forms.
 */
#include "cardsim/AtCommands.h"

#include "common/CardInterface.h"

namespace cardsim {
namespace {

constexpr char kReplyPrefix[] = "\r\n^HVER";
constexpr char kLineEnd[] = "\r\n";
constexpr char kOkLine[] = "\r\nOK\r\n";

std::string FirstReplyLine(const CardConfig& config) {
    const std::string normal = kReplyPrefix + (":" + config.version) + kLineEnd;
    switch (config.versionReply) {
        case VersionReply::Normal:
            return normal;
        case VersionReply::Echo:
            return card::kHardwareVersionQuery + normal;
        case VersionReply::NoColon:
            return kReplyPrefix + config.version + kLineEnd;
        case VersionReply::BlankAfterColon:
            return kReplyPrefix + (": " + config.version) + kLineEnd;
        case VersionReply::LongLine: {
            std::string line = kReplyPrefix + (":" + config.version) + ",";
            const size_t end = sizeof kLineEnd - 1;
            // The length counts both CR/LF pairs: an 11-byte version makes 20 bytes here, so 18 X
            // and the line end give 40. The test keeps the unsigned subtraction from wrapping when
            // the version is long.
            if (line.size() + end < kLongReplyLineLength) {
                line.append(kLongReplyLineLength - end - line.size(), 'X');
            }
            return line + kLineEnd;
        }
        case VersionReply::NoReply:
        case VersionReply::Raw:
            break;
    }
    return std::string();
}

}  // namespace

std::vector<std::string> AtLineSplitter::Feed(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (c == '\r' || c == '\n') {
            if (!m_line.empty()) lines.push_back(std::move(m_line));
            m_line.clear();
            continue;
        }
        // Cut only when a 257th byte comes, so a line of exactly 256 bytes is delivered once, by
        // its CR or LF.
        if (m_line.size() == kMaxLineLength) {
            lines.push_back(std::move(m_line));
            m_line.clear();
        }
        m_line.push_back(c);
    }
    return lines;
}

std::string VersionReplyBytes(const CardConfig& config) {
    switch (config.versionReply) {
        case VersionReply::NoReply:
            return std::string();
        case VersionReply::Raw:
            return config.rawVersionReply;
        default:
            return FirstReplyLine(config) + kOkLine;
    }
}

}  // namespace cardsim
