#pragma once
// The command line's exit codes, and how one upgrade's outcome gives its code. The window's
// own exit codes (0 also after some failures) say less than a script needs: 0 here is a card
// that confirmed the end of its download, and nothing else.

#include <optional>

#include "common/UpgradeFacts.h"

namespace cli {

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;         // the upgrade failed once the card was being worked
inline constexpr int kExitUsage = 2;          // unknown option, bad value, --data-dir not a folder
inline constexpr int kExitCardNotReady = 3;   // version unreadable or unsupported: nothing written
inline constexpr int kExitImageRefused = 4;   // image missing, unreadable, CRC, date declined
inline constexpr int kExitHungUp = 129;       // the terminal went away (128 + SIGHUP)
inline constexpr int kExitInterrupted = 130;  // ended by Ctrl-C (128 + SIGINT, as shells report)
inline constexpr int kExitTerminated = 143;   // ended by SIGTERM (128 + SIGTERM)

// The exit code of an upgrade that ended with `outcome`; none known: a failed upgrade.
int ExitCodeOf(std::optional<UpgradeOutcome> outcome);

// The outcome as one word, for --json ("completed", "version-unreadable", ...).
const char* OutcomeWord(std::optional<UpgradeOutcome> outcome);

}  // namespace cli
