#pragma once
// A card's texts, which break their lines the Windows way, on lines of their own.

#include <string>
#include <vector>

namespace station {

// "\r\n", "\n" and a lone "\r" all break a line.
std::vector<std::string> SplitLines(const std::string& text);
// A message on one line: its lines joined by a space.
std::string OneLine(const std::string& text);

}  // namespace station
