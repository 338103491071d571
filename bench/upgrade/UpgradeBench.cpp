// A whole upgrade of a 16 MiB image through the real window (offscreen) and core on the
// simulated card, in real time, and where its time goes: the pauses the tool is asked to make,
// the time inside port calls and the card's reboot (the link), and the tool's own work. Each
// upgrade ends its process, so each round runs in a child that reports through a pipe when the
// completion box comes up.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TimedPorts.h"
#include "control/Supervisor.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "qt/DialogControls.h"
#include "qt/QtMainWindow.h"
#include "ui/DownLoad_Varro.h"

namespace {

using bench::Clock;

constexpr size_t kMiB = 1u << 20;
constexpr int kRounds = 3;
constexpr int kRoundBoundMs = 120000;
constexpr uint32_t kPortWatchBoundMs = 60000;
constexpr char kCompletedText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kConfig[] =
    "; the benchmark's card\r\nADDR_BEGIN_FILESYS = 0x02C80000\r\nADDR_BEGIN_KERNEL = "
    "0x00460000\r\n"
    "ADDR_BEGIN_PHYL1 = 0x002E0000\r\nSIZE_PAYLOAD_DATAGRAM = 0x20000\r\n";

// What one round measured, in seconds.
struct Figures {
    double total = 0;
    double sleepDetection = 0, sleepSearch = 0, sleepDownload = 0;
    double linkAt = 0, linkReboot = 0, linkDownload = 0;
    double linkDownloadWrites = 0;  // of linkDownload
    double portToHandshake = 0;
    double Sleeps() const { return sleepDetection + sleepSearch + sleepDownload; }
    double Link() const { return linkAt + linkReboot + linkDownload; }
    double Own() const { return total - Sleeps() - Link(); }
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
double Seconds(uint64_t us) {
    return double(us) * 1e-6;
}

// 16 MiB of data in three segments: filesystem, kernel and phyl1.
std::vector<uint8_t> BenchImage() {
    imagetool::ImageRecipe recipe;
    const struct {
        int entry;
        size_t size;
    } segments[] = {{0, 8 * kMiB}, {1, 6 * kMiB}, {4, 2 * kMiB}};
    for (const auto& segment : segments) {
        imagetool::SegmentRecipe entry;
        entry.entry = segment.entry;
        entry.data = imagetool::SampleBytes(segment.size, uint32_t(segment.entry + 1));
        recipe.segments.push_back(std::move(entry));
    }
    return imagetool::BuildImage(recipe);
}

Figures Measure(Clock::time_point start, Clock::time_point end, Clock::time_point portUp,
                const bench::UpgradeMarks& m) {
    Figures f;
    f.total = Seconds(end - start);
    f.sleepDetection = Seconds(m.detectionSleptUs);
    f.sleepSearch = std::max(0.0, Seconds(m.portSeen - portUp));
    f.sleepDownload = Seconds(m.workerSleptAtCloseUs - m.workerSleptAtSeenUs);
    f.linkAt = Seconds(m.atPortUs);
    f.linkReboot = Seconds(portUp - m.switchSent);
    f.linkDownload = Seconds(m.downloadPortUs);
    f.linkDownloadWrites = Seconds(m.downloadWriteUs);
    f.portToHandshake = Seconds(m.firstHandshake - portUp);
    return f;
}

// The child: one upgrade; the figures go into `pipeFd` at the completion box.
[[noreturn]] void RunRound(const std::string& dataDir, int pipeFd) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_upgrade";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    platform::SetDataDir(dataDir);

    // The card's own timing: 1 s from the switch to its port.
    cardsim::SimulatedCard card({}, cardsim::Link::Pty);
    if (!card.Start()) {
        std::fprintf(stderr, "the simulated card does not start: %s\n", card.LastError().c_str());
        std::_Exit(3);
    }
    bench::TimedPortSystem ports(card);
    platform::SetPortSystem(&ports);

    std::atomic<Clock::rep> portUp{0};
    std::thread([&card, &portUp] {
        if (card.WaitForMode(cardsim::CardMode::Download, kPortWatchBoundMs)) {
            portUp.store(Clock::now().time_since_epoch().count());
        }
    }).detach();

    Clock::time_point start;
    QtFrontEnd frontEnd;
    frontEnd.SetPrepare([&](QtMainWindow& window) {
        AutoAnswers answers;
        answers.enabled = true;
        window.SetAutoAnswers(answers);
        QObject::connect(&window, &QtMainWindow::stepChanged, &window, [&](const QString& step) {
            if (step != ToDisplayText(kCompletedText)) return;
            const Clock::time_point end = Clock::now();
            const bench::UpgradeMarks marks = ports.Marks();
            // The card lists its port no later than anyone sees it.
            const Clock::time_point up =
                std::min(Clock::time_point(Clock::duration(portUp.load())), marks.portSeen);
            const Figures figures = Measure(start, end, up, marks);
            if (write(pipeFd, &figures, sizeof figures) != sizeof figures) {
                std::_Exit(4);
            }
        });
    });
    CDownLoad_VarroApp app(frontEnd, [&start] {
        start = Clock::now();
        StartSupervisor();
    });
    app.Run();
}

// Runs one round in a child; false when it gave no figures. The child's trace goes to `log`.
bool RunChild(const std::string& dataDir, const std::string& log, Figures& figures) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);  // the child must not print the parent's pending output again
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (std::FILE* logFile = platform::OpenFile(log, "wb")) dup2(fileno(logFile), 2);
        RunRound(dataDir, fds[1]);
    }
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    const bool got = pid > 0 && poll(&ready, 1, kRoundBoundMs) == 1 &&
                     read(fds[0], &figures, sizeof figures) == sizeof figures;
    close(fds[0]);
    if (pid > 0) {
        if (!got) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return false;
}

void PrintRound(int round, const Figures& f) {
    std::printf(
        "round %d: total %.3f s = sleeps %.3f (detection %.3f, port search %.3f, download %.3f)"
        " + link %.3f (AT port %.3f, card reboot %.3f, download port %.3f of which writes %.3f)"
        " + own %.3f; port to handshake %.1f ms\n",
        round, f.total, f.Sleeps(), f.sleepDetection, f.sleepSearch, f.sleepDownload, f.Link(),
        f.linkAt, f.linkReboot, f.linkDownload, f.linkDownloadWrites, f.Own(),
        f.portToHandshake * 1e3);
    std::fflush(stdout);
}

}  // namespace

int main() {
    std::error_code error;
    const std::string dir = platform::MakeTemporaryFolder("bench_upgrade", error);
    if (error) {
        std::fprintf(stderr, "bench_upgrade: no temporary folder: %s\n", error.message().c_str());
        return 1;
    }
    const std::vector<uint8_t> image = BenchImage();
    imagetool::WriteFile(dir + "/sumsang.cfg",
                         std::vector<uint8_t>(kConfig, kConfig + sizeof kConfig - 1));
    imagetool::WriteFile(dir + "/datafile_s", image);
    std::printf(
        "image %zu bytes (16 MiB of segment data in 3 segments), payload 0x20000: "
        "128 datagrams; %d rounds, real time\n",
        image.size(), kRounds);

    std::vector<Figures> rounds;
    for (int round = 1; round <= kRounds; ++round) {
        Figures figures;
        const std::string log = dir + "/round-" + std::to_string(round) + ".log";
        if (!RunChild(dir, log, figures)) {
            std::fprintf(stderr, "bench_upgrade: round %d gave no figures; its trace is in %s\n",
                         round, log.c_str());
            return 1;
        }
        PrintRound(round, figures);
        rounds.push_back(figures);
    }
    platform::RemoveTree(dir, error);

    std::sort(rounds.begin(), rounds.end(),
              [](const Figures& a, const Figures& b) { return a.total < b.total; });
    const Figures& median = rounds[rounds.size() / 2];
    std::printf("median round by total:\n");
    std::printf("total_s=%.3f sleeps_s=%.3f link_s=%.3f own_s=%.3f port_to_handshake_ms=%.1f\n",
                median.total, median.Sleeps(), median.Link(), median.Own(),
                median.portToHandshake * 1e3);
    return 0;
}
