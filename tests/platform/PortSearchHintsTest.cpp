// Ports that the search finds but cannot open, as the two workers meet them: the detection
// worker every two seconds, the download worker every 10 ms, both at once. Each port's hint
// reaches the trace output once per reason, however many passes fail.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/CardInterface.h"
#include "control/PortDiscovery.h"
#include "platform/FakeSysfs.h"
#include "platform/PortHints.h"
#include "platform/PortSystem.h"
#include "platform/linux/LinuxPortSystem.h"
#include "pty/PtyPair.h"
#include "support/ProcessState.h"

namespace {

using cardsim::PtyPair;

constexpr int kDetectionPasses = 20;
constexpr int kDownloadPasses = 200;
constexpr int kHolderReadyBoundMs = 10000;
constexpr uid_t kNobody = 65534;

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

MATCHER_P2(Holds, part, times,
           "holds \"" + std::string(part) + "\" " + std::to_string(times) + " time(s)") {
    return Count(arg, part) == size_t(times);
}

auto HasOnce(const std::string& part) {
    return Holds(part, 1);
}

// One pass as the workers make it: find the port by its description, then open it by name.
bool SearchAndOpen(const char* pattern) {
    const std::string name = FindPortByDescription(pattern);
    return !name.empty() && platform::CurrentPortSystem().OpenPort(name) != nullptr;
}

// Passes of both workers at the same time; how many of them opened a port.
int RunBothWorkers() {
    std::atomic<int> opened{0};
    std::thread detection([&] {
        for (int pass = 0; pass < kDetectionPasses; ++pass) {
            opened += SearchAndOpen(card::kAtPortDescription);
        }
    });
    std::thread download([&] {
        for (int pass = 0; pass < kDownloadPasses; ++pass) {
            opened += SearchAndOpen(card::kDownloadPortDescription);
        }
    });
    detection.join();
    download.join();
    return opened.load();
}

// Another process holding ports as a terminal program or ModemManager does: open, locked and
// exclusive, under a command name of the test's choosing. It lets go when the object goes.
class PortHolder {
  public:
    PortHolder(const std::vector<std::string>& paths, const char* commandName) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(release[1]);
            Hold(paths, commandName, ready[1], release[0]);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        pollfd wait = {ready[0], POLLIN, 0};
        char byte = 0;
        m_ready =
            m_pid > 0 && poll(&wait, 1, kHolderReadyBoundMs) == 1 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~PortHolder() {
        if (m_release >= 0) close(m_release);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }

  private:
    [[noreturn]] static void Hold(const std::vector<std::string>& paths, const char* commandName,
                                  int readyFd, int releaseFd) {
        std::vector<int> fds;
        for (const std::string& path : paths) {
            const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) _exit(1);
            fds.push_back(fd);
        }
        prctl(PR_SET_NAME, commandName);
        const char byte = 1;
        if (write(readyFd, &byte, 1) != 1) _exit(1);
        char ignored;
        while (read(releaseFd, &ignored, 1) > 0) {
        }
        for (int fd : fds) ioctl(fd, TIOCNXCL);  // a pty keeps the flag across opens
        _exit(0);
    }

    pid_t m_pid = -1;
    int m_release = -1;
    bool m_ready = false;
};

// The card's two ports on the USB bus of a fake sysfs, each a real pty.
class PortSearchHintsTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::ForgetOpenHints();
        sysfs.AddUsbSerial("ttyUSB0", "1-1", 0, std::string(card::kAtPortDescription), "KR9300E");
        sysfs.AddAcm("ttyACM0", "1-2", 0, std::string(card::kDownloadPortDescription), "KR9200");
        platform::SetPortSystem(&system);
    }
    void TearDown() override { ResetProcessState(); }

    // The hints the window would hear of, from now on.
    void RecordHints() {
        platform::SetOpenHintHook([this](const platform::OpenHint& hint) {
            std::lock_guard<std::mutex> lock(m_hintsMutex);
            m_hints.push_back(hint);
        });
    }
    std::vector<platform::OpenHint> Hints() {
        std::lock_guard<std::mutex> lock(m_hintsMutex);
        return m_hints;
    }

    void LinkBothPorts() {
        sysfs.LinkDevice("ttyUSB0", atPort.SlavePath());
        sysfs.LinkDevice("ttyACM0", downloadPort.SlavePath());
    }
    std::string DevicePath(const std::string& name) const { return sysfs.DevRoot() + "/" + name; }

    FakeSysfs sysfs;
    // No slave of this process's own: the holders named are the PortHolder's alone.
    PtyPair atPort{PtyPair::Line::Raw, PtyPair::Slave::NotHeld};
    PtyPair downloadPort{PtyPair::Line::Raw, PtyPair::Slave::NotHeld};
    platform::LinuxPortSystem system{sysfs.Root(), sysfs.DevRoot()};
    std::mutex m_hintsMutex;
    std::vector<platform::OpenHint> m_hints;
};

TEST_F(PortSearchHintsTest, BusyPortNamesItsHolderOnceWhileBothWorkersSearch) {
    LinkBothPorts();
    PortHolder holder({atPort.SlavePath(), downloadPort.SlavePath()}, "ModemManager");
    ASSERT_TRUE(holder.Ready());

    RecordHints();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBothWorkers(), 0);
    const std::string traces = testing::internal::GetCapturedStderr();
    for (const char* name : {"ttyUSB0", "ttyACM0"}) {
        EXPECT_THAT(traces, HasOnce(DevicePath(name) + " is busy: held by another program (pid " +
                                    std::to_string(holder.Pid()) +
                                    " ModemManager): install the udev rule to keep ModemManager "
                                    "away, or stop it with sudo systemctl stop ModemManager"));
    }
    // The window hears of each port once, with its holder.
    const std::vector<platform::OpenHint> hints = Hints();
    ASSERT_EQ(hints.size(), 2u);
    for (const platform::OpenHint& hint : hints) {
        EXPECT_EQ(hint.problem, platform::OpenProblem::Busy);
        EXPECT_EQ(hint.holders, "ModemManager (pid " + std::to_string(holder.Pid()) + ")");
        EXPECT_TRUE(hint.heldByModemManager);
    }
    EXPECT_NE(hints[0].devicePath, hints[1].devicePath);
}

TEST_F(PortSearchHintsTest, AnotherReasonOnTheSamePortIsExplainedAgain) {
    RecordHints();
    // Listed, but without a device node yet (udev has not made it).
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBothWorkers(), 0);
    std::string traces = testing::internal::GetCapturedStderr();
    EXPECT_THAT(traces, HasOnce(DevicePath("ttyUSB0") + ": no such device"));
    EXPECT_THAT(traces, HasOnce(DevicePath("ttyACM0") + ": no such device"));
    // A port that vanishes is no matter for the user: the window hears nothing.
    EXPECT_TRUE(Hints().empty());

    LinkBothPorts();
    PortHolder holder({atPort.SlavePath(), downloadPort.SlavePath()}, "minicom");
    ASSERT_TRUE(holder.Ready());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunBothWorkers(), 0);
    traces = testing::internal::GetCapturedStderr();
    EXPECT_THAT(traces, HasOnce(DevicePath("ttyUSB0") + " is busy"));
    EXPECT_THAT(traces, HasOnce(DevicePath("ttyACM0") + " is busy"));
    EXPECT_THAT(traces, testing::Not(testing::HasSubstr("no such device")));
    const std::vector<platform::OpenHint> hints = Hints();
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_FALSE(hints[0].heldByModemManager);
    EXPECT_EQ(hints[0].holders, "minicom (pid " + std::to_string(holder.Pid()) + ")");
}

// A user outside the dialout group: the child drops to nobody and searches on.
[[noreturn]] void SearchAsNobodyAndExit() {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    platform::SetOpenHintHook([](const platform::OpenHint& hint) {
        const bool busy = hint.problem == platform::OpenProblem::Busy;
        std::fprintf(stderr, "hint: %s %s holders \"%s\"\n", busy ? "busy" : "no permission",
                     hint.devicePath.c_str(), hint.holders.c_str());
    });
    const int opened = RunBothWorkers();
    std::fflush(stderr);
    _exit(opened == 0 ? 0 : 2);
}

class PortSearchHintsDeathTest : public PortSearchHintsTest {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
        PortSearchHintsTest::SetUp();
        LinkBothPorts();
        // The fake sysfs may be read by anyone.
        ASSERT_EQ(chmod(std::filesystem::path(sysfs.Root()).parent_path().c_str(), 0755), 0);
    }
};

TEST_F(PortSearchHintsDeathTest, PermissionDeniedIsExplainedOncePerPort) {
    // The ports, owned by root, may be opened by root alone.
    ASSERT_EQ(chmod(atPort.SlavePath().c_str(), 0600), 0);
    ASSERT_EQ(chmod(downloadPort.SlavePath().c_str(), 0600), 0);

    // The child makes a tree of its own: only the end of the path is known here.
    const std::string hint =
        ": add your user to the dialout group (then log in again) or install the udev rule";
    EXPECT_EXIT(
        SearchAsNobodyAndExit(), testing::ExitedWithCode(0),
        testing::AllOf(Holds("permission denied opening ", 2), HasOnce("/dev/ttyUSB0" + hint),
                       HasOnce("/dev/ttyACM0" + hint), Holds("hint: no permission ", 2)));
}

TEST_F(PortSearchHintsDeathTest, HolderThatThisUserMayNotSeeIsExplainedOncePerPort) {
    // Root's ModemManager, say: a user may open the ports but not look into root's processes.
    for (const PtyPair* port : {&atPort, &downloadPort}) {
        ASSERT_EQ(chmod(port->SlavePath().c_str(), 0666), 0);
    }
    PortHolder holder({atPort.SlavePath(), downloadPort.SlavePath()}, "ModemManager");
    ASSERT_TRUE(holder.Ready());

    const std::string hint =
        " is busy: held by another program (one this user may not look at: sudo fuser -v ";
    const std::string advice =
        " names it; ModemManager takes such ports unless the udev rule is installed)";
    EXPECT_EXIT(SearchAsNobodyAndExit(), testing::ExitedWithCode(0),
                testing::AllOf(Holds(hint, 2), HasOnce("/dev/ttyUSB0" + advice),
                               HasOnce("/dev/ttyACM0" + advice), Holds("hint: busy ", 2),
                               Holds("holders \"\"", 2)));
}

}  // namespace
