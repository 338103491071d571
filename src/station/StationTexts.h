#pragma once
// The station's own texts, in Chinese (the windows' language and the command line's default)
// and in English. The slots' texts are the window logic's (ui/StationSlot.h).

#include <string>

namespace station {

enum class Language { Chinese, English };

// A card's record and slot when its run ended without saying how (a crash, a kill).
std::string CardEndedUnsaid(int exitCode, Language language);
// One card after another: the result of a card whose child Ctrl-C (`interrupted`) or SIGTERM
// ended.
std::string SignalledResult(bool interrupted, Language language);

}  // namespace station
