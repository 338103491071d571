#include "ui/StationSlot.h"

namespace ui {

namespace {

// The station's own slot texts, in the words of the one-card window. The command line has
// its own texts for other languages.
struct StateText {
    SlotState state;
    const char* text;
};
constexpr StateText kStateTexts[] = {
    {SlotState::Empty, "等待数据卡..."},
    {SlotState::Waiting, "等待开始..."},
    {SlotState::Completed, "升级完成"},
    {SlotState::Failed, "升级失败"},
};

}  // namespace

std::string SlotText(const StationSlot& slot) {
    if (slot.state == SlotState::Working) return slot.step;
    for (const StateText& entry : kStateTexts)
        if (entry.state == slot.state) return entry.text;
    return {};
}

std::string LocationText(const std::string& location) {
    const size_t root = location.find("#USBROOT(");
    if (root == std::string::npos) return location;
    const size_t after = location.find('#', root + 1);
    if (after == std::string::npos || after + 1 == location.size()) return location;
    return location.substr(after + 1);
}

Colour StateColour(SlotState state) {
    switch (state) {
        case SlotState::Working:
            return {0x1A, 0x5F, 0xB4};
        case SlotState::Completed:
            return {0x1E, 0x84, 0x49};
        case SlotState::Failed:
            return {0xC0, 0x1C, 0x28};
        case SlotState::Empty:
        case SlotState::Waiting:
            break;
    }
    return {0x70, 0x70, 0x70};
}

}  // namespace ui
