#pragma once
// The station window (template 130): a header with the station's facts and a row per slot
// over the station that takes the cards (StationControl). It shows what the station's model
// holds, repainting just what changed, starts and stops the taking of new cards, and lets the
// user choose the log's folder. A stop or a close while cards are being written asks first;
// the cards being written then go on to their end, and a confirmed close ends the window by
// itself once the last of them has ended. The window stays responsive meanwhile: the front
// end calls OnTimer from a timer every kStationTickMs, on the window's thread.

#include <array>
#include <optional>
#include <string>

#include "ui/Dialog.h"
#include "ui/StationControl.h"
#include "ui/StationSlot.h"
#include "ui/TextProgressCtrl.h"

inline constexpr int kStationTickMs = 250;
inline constexpr char kStationWindowTitle[] = "KR9300E多卡升级工具--Tessil(原Korvan)";

class CStationDlg : public ui::Dialog {
  public:
    // The log goes to `logFolder` from the start, or to `otherLogFolder` where the first
    // cannot take it (an installed program's folder is not the user's to write); empty: no
    // log until the user chooses one.
    explicit CStationDlg(ui::StationControl& station, std::string logFolder = {},
                         std::string otherLogFolder = {});
    ~CStationDlg() override;

    // The title, the icon, a bar per slot, the header and every slot's row as the model holds
    // them; from here on the window follows the model's changes. Last, the log is opened in
    // its folder; a box says so when it cannot be.
    bool OnInitDialog() override;
    // The start, stop and log-folder buttons.
    void OnCommand(int id) override;
    // Enter and Escape do nothing: only the close box ends the station.
    void OnOK() override {}
    void OnCancel() override {}
    // Ends the window when no card is being written; else asks, and on Yes stops taking new
    // cards and ends once the cards being written have ended.
    void OnClose() override;
    // The station's tick, then the buttons and the state line; ends a confirmed close once
    // no card is being written.
    void OnTimer();

    void OnStart();
    // Stops taking new cards; asks first while cards are being written.
    void OnStop();
    // The folder chooser, then the log goes there from the next card on.
    void OnLogFolder();

    // A close was confirmed and waits for the cards being written.
    bool Closing() const { return m_closing; }
    const CTextProgressCtrl& SlotBar(int slot) const { return m_bars[size_t(slot)]; }

  protected:
    void OnDetach() override;

  private:
    void OnModelChange(const ui::StationChange& change);
    void ShowSlot(int slot);
    void ShowTotals();
    void ShowHeader();
    // The buttons' states and the state line, after anything that may change them.
    void ShowState();
    void SetText(int id, const std::string& text);
    // The log in `folder`, or a box with the reason.
    void OpenLog(const std::string& folder);
    void OpenStartLog();
    void SayLogRefused(const std::string& folder, const std::string& error);

    ui::StationControl& m_station;
    std::string m_logFolder;
    std::string m_otherLogFolder;
    std::array<CTextProgressCtrl, ui::StationModel::kMaxSlots> m_bars;
    // The state each row was last coloured for; none before the first.
    std::array<std::optional<ui::SlotState>, ui::StationModel::kMaxSlots> m_colouredState;
    bool m_closing = false;
    bool m_asking = false;  // a stop or close question is up
    std::string m_stateText;
};
