/*
 * Gives modes a printable name and works out the AT port's listed description at each call, so a
 * changed atPortName shows unless a description is set.
 */
#include "cardsim/CardConfig.h"

namespace cardsim {

const char* CardModeName(CardMode mode) {
    switch (mode) {
        case CardMode::Unplugged:
            return "unplugged";
        case CardMode::Normal:
            return "normal";
        case CardMode::Rebooting:
            return "rebooting";
        case CardMode::Download:
            return "download";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::string CardConfig::AtDescription() const {
    if (!atPortDescription.empty()) return atPortDescription;
    return std::string(card::kAtPortDescription) + " Interface (" + atPortName + ")";
}

}  // namespace cardsim
