#pragma once
// kr9300e-upgrade from its command line to its exit code: --help, --version, --list, one
// upgrade, or station mode. The demo runs the same with the simulated card in the card's place.

#include <functional>
#include <string>
#include <vector>

#include "upgrade/CliOptions.h"

namespace cli {

struct ProgramHooks {
    // Before --list or one upgrade, with the options it runs with (the demo starts its
    // simulated card here); false with the reason in `error` ends the program with exit code 2.
    std::function<bool(const CliOptions& options, std::string& error)> prepare;
    // Arguments a station child gets after its own options, for card `card` (from 1).
    std::function<std::vector<std::string>(int card)> childExtra;
    // At each step of one upgrade (a label, a box, the question), on the window's thread.
    std::function<void()> onStep;
    // Said after --help's text.
    std::string helpTail;
    // Whether a card is present, for station mode's wait between cards; empty: the ports of
    // the machine.
    std::function<bool()> cardPresent;
};

// `args` are argv[1...]. Ends the process itself when an upgrade ends.
int RunProgram(const std::vector<std::string>& args, const ProgramHooks& hooks = {});

}  // namespace cli
