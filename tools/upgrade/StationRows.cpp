/*
 * Builds one line of text per station slot and keeps the block of rows in place at the bottom of
 * the terminal. StationRow lays out fixed-width fields and cuts the line to the terminal's width;
 * StationRows moves the cursor up over the rows it drew last, clears them and writes them anew.
 * This holds only while each row takes exactly one terminal line and nothing else writes to the
 * terminal in between.
 */
#include "upgrade/StationRows.h"

#include <cstdio>

#include "upgrade/HumanOutput.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

// Columns a terminal gives the UTF-8 text: two for the characters of three and four bytes
// (the Chinese texts), one for the rest.
std::string CutToColumns(const std::string& text, int columns) {
    if (columns <= 0) return text;
    int used = 0;
    size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const int width = bytes >= 3 ? 2 : 1;
        // A character that does not fit whole is left out: with 5 columns, "下载数据" keeps two
        // characters, 4 columns and 6 bytes.
        if (used + width > columns) break;
        used += width;
        end += bytes;
    }
    return text.substr(0, end);
}

// Counts bytes, not columns, and never cuts: a longer field pushes the ones after it to the right.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string SlotStateText(const ui::StationSlot& slot) {
    switch (slot.state) {
        case ui::SlotState::Empty:
            return Text(TextId::SlotEmpty);
        case ui::SlotState::Waiting:
            return Text(TextId::SlotWaiting);
        case ui::SlotState::Working:
            return OneLine(slot.step);
        case ui::SlotState::Completed:
            return Text(TextId::SlotCompleted);
        case ui::SlotState::Failed:
            return Text(TextId::SlotFailed, {OneLine(slot.message)});
    }
    return "";
}

std::string StationRow(const ui::StationSlot& slot, int columns) {
    const bool carded = slot.card > 0;
    char percent[8] = "";
    if (slot.state == ui::SlotState::Working || slot.state == ui::SlotState::Completed) {
        std::snprintf(percent, sizeof percent, "%3d%%", slot.percent);
    }
    char speed[24] = "";
    if (slot.state == ui::SlotState::Working && slot.bytesPerSecond) {
        std::snprintf(speed, sizeof speed, "%.1f KB/s", double(*slot.bytesPerSecond) / 1024);
    }
    const std::string row = Padded(slot.location.empty() ? "-" : slot.location, 10) + " " +
                            Padded(carded ? std::string("#") + std::to_string(slot.card) : "", 4) +
                            " " + Padded(slot.version, 8) + " " + Padded(percent, 4) + " " +
                            Padded(speed, 11) + " " + SlotStateText(slot);
    // One column stays free, 79 of 80, so that the row cannot wrap; a wrapped row would take two
    // lines and Up would stop too low.
    return CutToColumns(Printable(row), columns > 1 ? columns - 1 : columns);
}

StationRows::StationRows(const ui::StationModel& model, TextOutput& out)
    : m_model(model), m_out(out) {}

std::string StationRows::Rows() const {
    std::string rows;
    for (int slot = 0; slot < m_model.SlotCount(); ++slot) {
        rows += "\r\x1b[2K" + StationRow(m_model.Slot(slot), m_out.Columns()) + "\n";
    }
    return rows;
}

std::string StationRows::Up() const {
    // Moves up by the rows drawn last and clears from there to the end of the screen; before the
    // first drawing there is nothing to go over.
    return m_drawn > 0 ? "\x1b[" + std::to_string(m_drawn) + "A\r\x1b[J" : "";
}

void StationRows::Redraw() {
    // Up must run while m_drawn still holds the old count, so the new one is stored only after the
    // write.
    m_out.Write(Up() + Rows());
    m_drawn = m_model.SlotCount();
}

void StationRows::Line(const std::string& text) {
    // The text takes the place of the old rows and the rows are drawn below it, so it stays in the
    // scrollback and is not counted in m_drawn.
    m_out.Write(Up() + text + "\n" + Rows());
    m_drawn = m_model.SlotCount();
}

}  // namespace cli
