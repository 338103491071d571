#include "qt/QtStationWindow.h"

#include "ui/StationDlg.h"

QtStationWindow::QtStationWindow(CStationDlg& dialog, QWidget* parent)
    : QtDialogWindow(dialog, parent), m_logic(dialog) {
    m_timer.setInterval(kStationTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_logic.OnTimer(); });
}

QtStationWindow::~QtStationWindow() {
    m_timer.stop();
}

int QtStationWindow::RunModal() {
    Open();
    if (m_logic.HasEnded()) return m_logic.Result();
    return exec();
}

void QtStationWindow::Open() {
    if (m_open) return;
    m_logic.OnInitDialog();
    m_open = true;
    m_timer.start();
}

void QtStationWindow::EndDialog(int result) {
    m_timer.stop();
    QtDialogWindow::EndDialog(result);
}
