// Saves a picture of the main window as it stands during a download: the labels that the
// detection and the download worker have set, the bar at 42%. No card and no supervisor.
// Usage: window_screenshot OUTPUT.png
// docs/window.png was taken under Xvfb without a window manager, so it shows the client area
// only: Xvfb :57 & DISPLAY=:57 window_screenshot F.png (with openbox running on :57 as well,
// the picture gets the window manager's frame).

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "qt/QtMainWindow.h"
#include "ui/DownLoad_VarroDlg.h"

namespace {
constexpr int kExposeBoundMs = 5000;
constexpr int kSettleMs = 300;
}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    CDownLoad_VarroDlg logic;
    QtMainWindow dialog(logic);
    dialog.Open();
    WindowPort* port = dialog.Handle();
    port->SetControlText(IDC_HW_VERSION, "硬件版本号: 2.00.00");
    port->SetControlText(IDC_PATH_LABEL, "/opt/DownLoad_Varro/datafile_s");
    port->SetControlText(IDC_MAIN_LABEL, "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
    port->PostWorkerMessage(WM_DL_PROGRESS, 42, 0);
    dialog.show();
    // Until the window is on the screen, at most a few seconds.
    QElapsedTimer waited;
    waited.start();
    while (!(dialog.windowHandle() && dialog.windowHandle()->isExposed()) &&
           waited.elapsed() < kExposeBoundMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Then a moment for the window manager's frame and the final size to settle.
    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    // Under a real X server the screen holds what the user sees, frame included where there is
    // a window manager; offscreen there is only the window's own picture.
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect frame = dialog.frameGeometry();
        picture =
            dialog.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = dialog.grab();
    }
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
