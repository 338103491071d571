#pragma once
// Command-line texts that describe the card's behaviour, shared by the cardsim CLI and the demo.

#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/CardConfig.h"
#include "cardsim/ReplyScript.h"
#include "options/NumberText.h"

namespace cardsim {

// A whole unsigned number (decimal, 0x hex or 0 octal) of at most `max`; no sign.
using tooloptions::ParseNumber;
// Milliseconds, at most a day.
bool ParseDelay(const std::string& text, uint32_t& ms);
// "\r" and "\n" written as two characters become CR and LF.
std::string Unescape(const std::string& text);
// normal, echo, no-colon, blank, long or none.
bool ParseVersionReplyStyle(const std::string& text, VersionReply& style);
// Pairs of hexadecimal digits, at least one pair.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes);
// A code (e.g. 0x81), silent, disconnect, ack-disconnect, short:LEN:CODE or bytes:HEX.
bool ParseReply(const std::string& text, Reply& reply);
// N=REPLY or N-M=REPLY, data frames numbered from 1.
bool ParseScriptEntry(const std::string& text, ReplyScript& script);

}  // namespace cardsim
