#pragma once
// What the station window drives: the station that watches the port list, starts one child
// process per card and feeds the slot model with what the children report. The window logic
// calls it on the window's thread only; the program's main hands it over (the window logic
// does not see the station's processes).

#include <string>

#include "ui/StationModel.h"

namespace ui {

class StationControl {
  public:
    virtual ~StationControl() = default;

    // The slots as the station fills them; the window listens to its changes.
    virtual StationModel& Model() = 0;

    // Taking new cards: a card seen at a free location starts by itself while taking. A stop
    // lets the cards being written go on to their end.
    virtual void StartTaking() = 0;
    virtual void StopTaking() = 0;
    virtual bool Taking() const = 0;
    // Cards whose upgrade runs now.
    virtual int CardsBeingWritten() const = 0;

    // From the window's timer, a few times a second: looks at the ports, starts the children
    // of new cards, hands what the children reported to the model, writes the log records of
    // the cards that ended.
    virtual void Tick() = 0;

    // The log of every card goes to a file in `folder` from the next card on; false, with
    // the reason in `error`, when it cannot be opened there (the old log stays).
    virtual bool SetLogFolder(const std::string& folder, std::string& error) = 0;
};

}  // namespace ui
