#pragma once
// --station on a terminal: one row per slot, redrawn in place as the slots change, and the
// station's other lines written above the rows.

#include <string>

#include "ui/StationModel.h"
#include "upgrade/Console.h"

namespace cli {

// A slot's row: location, card number, hardware version, step or result, percent and speed;
// cut to `columns` terminal columns (0: not cut).
std::string StationRow(const ui::StationSlot& slot, int columns);

// The slot's state in the command line's words; the step itself while the upgrade runs.
std::string SlotStateText(const ui::StationSlot& slot);

class StationRows {
  public:
    // `model` and `out` (a terminal) outlive this.
    StationRows(const ui::StationModel& model, TextOutput& out);

    // Draws the rows again over the ones drawn before.
    void Redraw();
    // A line above the rows; the rows follow it.
    void Line(const std::string& text);

  private:
    std::string Rows() const;
    std::string Up() const;

    const ui::StationModel& m_model;
    TextOutput& m_out;
    int m_drawn = 0;  // rows below the lines, drawn last
};

}  // namespace cli
