#pragma once
// The Qt window of the station window's logic (CStationDlg): the template's controls, a frame
// with its own taskbar button, and the timer that ticks the station on the window's thread,
// inside the window's loop and inside every box the window shows.

#include <QTimer>

#include "qt/QtDialogWindow.h"

class CStationDlg;

class QtStationWindow : public QtDialogWindow {
    Q_OBJECT

  public:
    explicit QtStationWindow(CStationDlg& dialog, QWidget* parent = nullptr);
    ~QtStationWindow() override;

    // Initialises the window and runs it until it ends.
    int RunModal() override;
    // The first half of the modal run: the initialisation, once, and the timer started.
    void Open();

    CStationDlg& StationDialog() const { return m_logic; }
    void EndDialog(int result) override;

  private:
    CStationDlg& m_logic;
    QTimer m_timer;
    bool m_open = false;
};
