// bench_station: batches of 1, 2, 4 and 8 cards upgraded at once by the station of
// kr9300e-upgrade_demo, on a rack of simulated pty cards in this process. Per batch: the wall
// time against one card's in the same round, and the station process's own CPU time (its
// children's not counted). The last line: the medians over the rounds of the 8-card batch.
//
//   bench_station [rounds] [time scale]    (3 and 0.05 without them)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Files.h"
#include "platform/Platform.h"

extern char** environ;

namespace {

struct Batch {
    double wallSeconds = 0;
    double stationCpuSeconds = 0;
    bool ok = false;
};

// The process's own user and system time from /proc, while it is a zombie not yet reaped.
double OwnCpuSeconds(pid_t pid) {
    std::FILE* stat = platform::OpenFile("/proc/" + std::to_string(pid) + "/stat", "rb");
    if (stat == nullptr) return -1;
    std::string text;
    char buffer[1024];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stat)) > 0;) text.append(buffer, n);
    std::fclose(stat);
    const size_t end = text.rfind(')');  // the command name may hold spaces
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    if (values.size() < 13) return -1;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (std::stod(values[11]) + std::stod(values[12])) / ticks;
}

Batch RunBatch(int cards, const std::string& timeScale) {
    Batch batch;
    cardsim::CardRack rack(cardsim::Link::Pty);
    for (int seat = 0; seat < cards; ++seat) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        config.version = seat % 2 == 0 ? card::kVersionSamsung : card::kVersionHynix;
        rack.Add(config);
    }
    if (!rack.Start()) return batch;
    cardsim::SysfsMirror mirror(rack);
    if (!mirror.Ok()) return batch;
    setenv("DLV_SYSFS_ROOT", mirror.SysfsRoot().c_str(), 1);
    setenv("DLV_DEV_ROOT", mirror.DevRoot().c_str(), 1);

    const std::string count = std::to_string(cards);
    std::vector<std::string> args = {
        DLV_UPGRADE_DEMO_PATH, "--station", "--count", count, "--quiet", "--",
        "--time-scale",        timeScale};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return batch;
    siginfo_t info{};
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);  // ended, not yet reaped
    batch.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    batch.stationCpuSeconds = OwnCpuSeconds(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    batch.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (int seat = 0; seat < cards; ++seat) {
        batch.ok = batch.ok && rack.Card(seat).GetTranscript().complete;
    }
    return batch;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string timeScale = argc > 2 ? argv[2] : "0.05";
    platform::SetTimeScale(std::stod(timeScale));  // the cards' delays, as the tool's
    std::vector<double> ratios, cpus;
    for (int round = 1; round <= rounds; ++round) {
        double one = 0;
        for (int cards : {1, 2, 4, 8}) {
            const Batch batch = RunBatch(cards, timeScale);
            if (!batch.ok) {
                std::fprintf(stderr, "round %d, %d cards: the batch did not complete\n", round,
                             cards);
                return 1;
            }
            if (cards == 1) one = batch.wallSeconds;
            const double ratio = batch.wallSeconds / one;
            std::printf("round %d cards=%d wall_s=%.3f ratio_vs_1=%.2f station_cpu_s=%.3f\n", round,
                        cards, batch.wallSeconds, ratio, batch.stationCpuSeconds);
            std::fflush(stdout);
            if (cards == 8) {
                ratios.push_back(ratio);
                cpus.push_back(batch.stationCpuSeconds);
            }
        }
    }
    std::printf("ratio_8_vs_1=%.2f station_cpu_s=%.3f\n", Median(ratios), Median(cpus));
    return 0;
}
