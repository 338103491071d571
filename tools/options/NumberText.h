#pragma once
// Numbers written on a command line.

#include <string>

namespace tooloptions {

// A whole unsigned number of at most `max`: digits only, no sign or blanks. Base 0 takes
// decimal, 0x hexadecimal and 0 octal, as C does; base 10 takes decimal only, leading zeros
// included (a date's "09").
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value, int base = 0);

}  // namespace tooloptions
