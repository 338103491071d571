#pragma once
// The command line of kr9300e-upgrade_demo: kr9300e-upgrade's own options, then "--" and the
// simulated card's. In station mode "--card K" starts the options of card K alone:
//   kr9300e-upgrade_demo --count 3 -- --time-scale 0.1 --card 2 --final-reply 0x02

#include <string>
#include <vector>

namespace demo {

struct CliDemoArgs {
    std::vector<std::string> tool;  // kr9300e-upgrade's options
    std::vector<std::string> card;  // the card's, "--card K" sections included
};

CliDemoArgs SplitCliDemoArgs(const std::vector<std::string>& args);

// The card options that card `card` (from 1) runs with: those before the first "--card",
// then those of its own section. False with `error` set for a "--card" without a number.
bool CardOptionsFor(const std::vector<std::string>& card, int cardNumber,
                    std::vector<std::string>& options, std::string& error);

// The demo's options that belong to the window alone, or to kr9300e-upgrade's own part.
// Empty when none is there; else the first, with where it belongs.
std::string MisplacedCardOption(const std::vector<std::string>& options);

}  // namespace demo
