// Saves a picture of the station window as it stands during a run of eight cards: two done,
// one failed, three being written, one waiting for its start and one slot empty. The slots
// are the real model's, filled as a station fills them; no card and no child process.
// Usage: station_screenshot OUTPUT.png
// docs/station-window-qt.png was taken offscreen: QT_QPA_PLATFORM=offscreen station_screenshot
// F.png

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "common/FailureLabels.h"
#include "qt/QtStationWindow.h"
#include "support/TestStation.h"
#include "ui/StationDlg.h"

namespace {

void Working(support::TestStation& station, const char* location, const char* step, int percent) {
    station.StartCard(location);
    station.model.VersionKnown(location, "2.00.00");
    station.model.StepShown(location, step);
    if (percent > 0) {
        station.model.Progress(location, percent * 10000, 1000000, ui::Moment{station.now += 1000});
    }
}

void Stage(support::TestStation& station) {
    ui::StationModel& model = station.model;
    model.SetDataFolder("/opt/DownLoad_Varro");
    model.SetImageVersions({"2.00.00", "2.10.00"});
    model.SetLogPath("/opt/DownLoad_Varro/DownLoad_Varro_station.log");
    const char* upgrading = "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作";
    Working(station, "1-1.1", upgrading, 100);
    station.EndCard("1-1.1", ui::CardOutcome::Completed, "固件升级完成. 请重新插拔数据卡!");
    Working(station, "1-1.2", upgrading, 64);
    Working(station, "1-1.3", upgrading, 100);
    station.EndCard("1-1.3", ui::CardOutcome::Completed, "固件升级完成. 请重新插拔数据卡!");
    Working(station, "1-1.4", "正在查找下载端口（请确保已插入数据卡）...", 0);
    Working(station, "1-2.1", upgrading, 17);
    station.EndCard("1-2.1", ui::CardOutcome::Failed,
                    "升级失败，数据卡无应答 请重新插拔数据卡后重新运行本工具");
    Working(station, "1-2.2", upgrading, 35);
    model.CardSeen("1-2.3");
    station.taking = true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    support::TestStation station;
    CStationDlg logic(station);
    QtStationWindow window(logic);
    window.Open();
    Stage(station);
    logic.OnTimer();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::qWait(300);  // the final size and the paint settle
    const QPixmap picture = window.grab();
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
