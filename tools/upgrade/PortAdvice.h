#pragma once
// What --list tells a person whose card's ports do not show or cannot be opened: the reasons
// on this system and where to read more, in the document the user has (README.txt beside the
// Windows programs, the installed linux.md, or docs/linux.md in a built tree), in the command
// line's language (upgrade/Texts.h).

#include <string>

namespace cli {

// No port of the card is present.
std::string NoCardPortAdvice();
// A port of the card is present but none of them can be opened.
std::string UnopenablePortAdvice();

}  // namespace cli
