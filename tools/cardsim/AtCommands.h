#pragma once
// The AT port's side: splitting what the tool sends into command lines and building the
// card's answer to the hardware-version query.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/CardConfig.h"

namespace cardsim {

// The command lines without their CR/LF, as they complete; empty lines are skipped. A line
// that grows beyond kMaxLineLength without an end is cut there.
class AtLineSplitter {
  public:
    static constexpr size_t kMaxLineLength = 256;
    std::vector<std::string> Feed(const uint8_t* data, size_t size);

  private:
    std::string m_line;
};

// The query and the switch command as lines, without their CR/LF.
inline constexpr char kVersionQueryLine[] = "AT^HVER=";
inline constexpr char kDownloadModeLine[] = "AT^DDLOAD=1";

// The bytes the card answers "\r\nAT^HVER=\r\n" with, both lines.
std::string VersionReplyBytes(const CardConfig& config);

}  // namespace cardsim
