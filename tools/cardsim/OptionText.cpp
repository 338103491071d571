/*
 * Turns option text into settings for the simulated card: delays, line endings, version reply
 * styles and scripted replies to frames. The parsers return false for text they do not accept;
 * ParseDelay, ParseVersionReplyStyle and ParseScriptEntry then leave their output alone, while
 * ParseReply and ParseHexBytes may already have changed theirs. ParseScriptEntry hands the part
 * after the equals sign to ParseReply, which uses ParseHexBytes for raw bytes.
 */
#include "cardsim/OptionText.h"

#include "common/CardInterface.h"

namespace cardsim {
namespace {
// Fits a 32-bit int, as SetRange gets the frame numbers cast to int.
constexpr unsigned long kMaxFrameNumber = 1ul << 30;
constexpr unsigned long kMaxDelayMs = 24ul * 3600 * 1000;
}  // namespace

bool ParseDelay(const std::string& text, uint32_t& ms) {
    unsigned long value = 0;
    if (!ParseNumber(text, kMaxDelayMs, value)) return false;
    ms = uint32_t(value);
    return true;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash before another character, or at the very end, stays as it is. Two
        // backslashes and an n therefore give one backslash and a line feed.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[++i] == 'r' ? '\r' : '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ParseVersionReplyStyle(const std::string& text, VersionReply& style) {
    const struct {
        const char* name;
        VersionReply style;
    } styles[] = {{"normal", VersionReply::Normal},    {"echo", VersionReply::Echo},
                  {"no-colon", VersionReply::NoColon}, {"blank", VersionReply::BlankAfterColon},
                  {"long", VersionReply::LongLine},    {"none", VersionReply::NoReply}};
    for (const auto& entry : styles) {
        if (text == entry.name) {
            style = entry.style;
            return true;
        }
    }
    return false;
}

bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Two digits make one byte, the high one first: 0aFF gives 10 and 255.
    if (text.empty() || text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(uint8_t(high * 16 + low));
    }
    return true;
}

bool ParseReply(const std::string& text, Reply& reply) {
    unsigned long code = 0, length = 0;
    if (text.rfind("bytes:", 0) == 0) {
        reply = Reply::Silent();  // bytes that are no reply: nothing goes into flash
        return ParseHexBytes(text.substr(6), reply.bytes);
    }
    if (text == "silent") {
        reply = Reply::Silent();
    } else if (text == "disconnect") {
        reply = Reply::Disconnect();
    } else if (text == "ack-disconnect") {
        reply = Reply::Code(card::DL_REPLY_ACK).ThenDisconnect();
    } else if (text.rfind("short:", 0) == 0) {
        // The length comes before the code: in short:2:6 the second colon is at index 7, which
        // gives length 2 and code 6. The length must be 1 to 4.
        const size_t colon = text.find(':', 6);
        if (colon == std::string::npos || !ParseNumber(text.substr(6, colon - 6), 4, length) ||
            length == 0 || !ParseNumber(text.substr(colon + 1), 0xFF, code)) {
            return false;
        }
        reply = Reply::Short(uint8_t(code), length);
    } else if (ParseNumber(text, 0xFF, code)) {
        reply = Reply::Code(uint8_t(code));
    } else {
        return false;
    }
    return true;
}

bool ParseScriptEntry(const std::string& text, ReplyScript& script) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string frames = text.substr(0, equals);
    const size_t dash = frames.find('-');
    unsigned long first = 0, last = 0;
    // Without a dash, substr gets npos and takes the whole text. So 3-5=silent covers frames 3 to
    // 5, and 3=silent only frame 3, as last starts out equal to first.
    if (!ParseNumber(frames.substr(0, dash), kMaxFrameNumber, first) || first == 0) return false;
    last = first;
    if (dash != std::string::npos &&
        (!ParseNumber(frames.substr(dash + 1), kMaxFrameNumber, last) || last < first)) {
        return false;
    }
    // Parsed into a local first, so that a half-parsed reply never reaches the script.
    Reply reply;
    if (!ParseReply(text.substr(equals + 1), reply)) return false;
    script.SetRange(int(first), int(last), reply);
    return true;
}

}  // namespace cardsim
