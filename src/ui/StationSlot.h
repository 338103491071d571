#pragma once
// One slot of the station as every front end shows it: the card in it, its step, its progress
// and its result, with the colour and the text the slot's state stands for.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/DialogView.h"

namespace ui {

enum class SlotState {
    Empty,      // no card
    Waiting,    // a card is seen, its upgrade has not started
    Working,    // its upgrade runs
    Completed,  // its upgrade completed; stays until the card is taken out
    Failed,     // its upgrade failed; stays until the card is taken out
};

enum class CardOutcome { Completed, Failed };

struct StationSlot {
    SlotState state = SlotState::Empty;
    std::string location;  // the USB location of the card; empty in an empty slot
    int card = 0;          // the station's count of started cards, from 1; 0 before the start
    std::string version;   // the card's hardware version; empty while unknown
    std::string step;      // the step text the upgrade showed last
    // The bar's position on a range of 0 to 100: the front end's CTextProgressCtrl of the
    // slot takes it as it is.
    int percent = 0;
    int64_t sent = 0;   // bytes
    int64_t total = 0;  // bytes; 0 while unknown
    std::optional<int64_t> bytesPerSecond;
    std::optional<int64_t> secondsLeft;
    // How the upgrade ended, as its run reported it.
    std::string message;
    int exitCode = 0;
};

// What the slot says in its state: the step while the upgrade runs, the model's own text in
// every other state.
std::string SlotText(const StationSlot& slot);
// A location as a slot's narrow column shows it: the part that tells the station's ports
// apart. A Windows location path ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(4)") loses the
// host controller's part, which every port of one controller shares, down to the root hub;
// other locations ("1-1.3") stay whole.
std::string LocationText(const std::string& location);
// Readable on a light window: grey while there is nothing to do, blue at work, green and red
// for the results.
Colour StateColour(SlotState state);

}  // namespace ui
