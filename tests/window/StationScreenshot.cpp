// Saves a picture of the station window during a real station run: a rack of simulated cards
// that the command line's demo form writes, each in a child of its own, found through a sysfs
// mirror with the real Linux port list. The cards write at different speeds and one has a
// version without an image, so the picture is taken once two cards are done, one has failed
// and three are being written; the run then goes to its end before the program does.
// Usage: station_screenshot OUTPUT.png (offscreen: QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <memory>

#include "CliScenario.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPortSystem.h"
#include "qt/QtStationWindow.h"
#include "station/WindowStation.h"
#include "support/Environment.h"
#include "ui/StationDlg.h"

namespace {

constexpr int kBoundMs = 60000;

// Seats 0 to 6: per data datagram, how long the card takes to write it; seat 2 has a version
// the data folder has no image for. Seat 7 stays empty.
constexpr uint32_t kWriteDelayMs[] = {0, 0, 0, 800, 1200, 1600, 2400};

bool Moment(const ui::StationModel& model) {
    const ui::StationTotals& totals = model.Totals();
    return totals.completed >= 2 && totals.failed >= 1 && totals.inProgress >= 3;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    platform::SetTimeScale(std::stod(kTestTimeScale));
    cardsim::CardRack rack(cardsim::Link::Pty);
    for (int seat = 0; seat < int(std::size(kWriteDelayMs)); ++seat) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        config.version = seat == 2 ? "2.20.00" : seat % 2 == 1 ? "2.10.00" : "2.00.00";
        config.flashWriteDelayMs = kWriteDelayMs[seat];
        rack.Add(config);
    }
    if (!rack.Start()) {
        std::fprintf(stderr, "%s\n", rack.LastError().c_str());
        return 1;
    }
    cardsim::SysfsMirror mirror(rack);
    if (!mirror.Ok()) return 1;
    SetTestVariable("DLV_SYSFS_ROOT", mirror.SysfsRoot());
    SetTestVariable("DLV_DEV_ROOT", mirror.DevRoot());
    platform::LinuxPortSystem ports(mirror.SysfsRoot(), mirror.DevRoot());

    CliScenario scenario;
    station::WindowStationSetup setup;
    setup.program = DemoPath();
    setup.childArguments = {"--data-dir", scenario.DataDir(), "--", "--time-scale", kTestTimeScale};
    setup.listPorts = [&] { return ports.ListPorts(); };
    station::WindowStation station(std::move(setup));
    // The header as the installed program shows it.
    station.Model().SetDataFolder("/usr/libexec/DownLoad_Varro");
    station.Model().SetImageVersions({"2.00.00", "2.10.00"});
    CStationDlg dialog(station, scenario.DataDir());
    QtStationWindow window(dialog);
    window.Open();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    qobject_cast<QPushButton*>(window.GetDlgItem(IDC_STATION_START))->click();
    if (!QTest::qWaitFor([&] { return Moment(station.Model()); }, kBoundMs)) {
        const ui::StationTotals& totals = station.Model().Totals();
        std::fprintf(stderr,
                     "the run did not come to the moment of the picture: %d done, %d failed, %d "
                     "being written\n",
                     totals.completed, totals.failed, totals.inProgress);
        return 1;
    }
    const QPixmap picture = window.grab();
    // The station's end waits for the cards still being written in any case.
    if (!QTest::qWaitFor([&] { return station.Model().Totals().inProgress == 0; }, kBoundMs)) {
        std::fprintf(stderr, "cards are still being written\n");
    }
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
