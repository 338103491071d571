#include "demo/CliDemoArgs.h"

#include "options/NumberText.h"

namespace demo {
namespace {

constexpr char kCardSection[] = "--card";

}  // namespace

CliDemoArgs SplitCliDemoArgs(const std::vector<std::string>& args) {
    CliDemoArgs split;
    bool card = false;
    for (const std::string& arg : args) {
        // Only the first "--" divides the list and is dropped; a later one goes to the card's part
        // as an ordinary argument.
        if (!card && arg == "--") {
            card = true;
            continue;
        }
        (card ? split.card : split.tool).push_back(arg);
    }
    return split;
}

bool CardOptionsFor(const std::vector<std::string>& card, int cardNumber,
                    std::vector<std::string>& options, std::string& error) {
    options.clear();
    int section = 0;  // 0: for every card
    for (size_t i = 0; i < card.size(); ++i) {
        if (card[i] != kCardSection) {
            if (section == 0 || section == cardNumber) options.push_back(card[i]);
            continue;
        }
        unsigned long number = 0;
        // The length is tested first, so card[i + 1] is not read past the end when --card comes
        // last.
        if (i + 1 >= card.size() || !tooloptions::ParseNumber(card[i + 1], 1000000, number, 10) ||
            number == 0) {
            error = "--card wants a card number from 1";
            return false;
        }
        section = int(number);
        // Steps over the number, so that it is not collected as an option.
        ++i;
    }
    return true;
}

std::string MisplacedCardOption(const std::vector<std::string>& options) {
    for (const std::string& option : options) {
        for (const char* window : {"--grabs", "--offscreen", "--auto", "--date-answer",
                                   "--close-after-ms", "--close-after-step"}) {
            if (option == window)
                return option + " is the window demo's (the answers: --yes, --no)";
        }
        if (option == "--data-dir") return "--data-dir goes before \"--\": it is kr9300e-upgrade's";
    }
    return "";
}

}  // namespace demo
