/*
 * Builds the surroundings of an upgrade scenario and gives tests the means to wait for it and
 * judge it. The parent writes the sample files into a folder that the child finds through an
 * environment variable. In the child the rig connects the simulated card, the recorder, the
 * message loop and the window's thread; hooks, counters and bounded waits then follow the run from
 * other threads. The hook and the job count each have a mutex of their own. A check that fails
 * ends the process with an exit code instead of returning.
 */
#include "support/UpgradeRig.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "support/Environment.h"
#include "support/ProcessState.h"
#include "ui/DownLoad_VarroDlg.h"

namespace rig {
namespace {

constexpr char kDirVariable[] = "DLV_SCENARIO_DIR";
constexpr char kIdleStatus[] = "找到串口2:";
constexpr char kVerifyingStatus[] = "正在验证文件。。。";
constexpr uint32_t kIdlePassBoundMs = 20000;

}  // namespace

void EndChild(bool passed, const std::string& why) {
    std::fprintf(stderr, "child %s: %s\n", passed ? "passed" : "FAILED", why.c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers, which could hang or race while other threads
    // still run. It need not flush stdio either, hence the fflush before it.
    std::_Exit(passed ? kChildPassed : kChildFailed);
}

void Require(bool condition, const std::string& what) {
    if (!condition) EndChild(false, what);
}

ScenarioDir::ScenarioDir() {
    // The variable is already set in a child that runs the test body again. It takes over the path
    // without owning the folder, so its end doesn't delete the parent's files.
    if (const char* inherited = std::getenv(kDirVariable)) {
        m_path = inherited;
        return;
    }
    m_owned = std::make_unique<TempDir>();
    m_path = m_owned->Path();
    SetTestVariable(kDirVariable, m_path);
}

ScenarioDir::~ScenarioDir() {
    // Clearing the variable lets the next scenario in this process make its own folder instead of
    // taking this one for inherited.
    if (m_owned) ClearTestVariable(kDirVariable);
}

std::string ScenarioDir::Write(const std::string& name, const std::string& content) const {
    return Write(name, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string ScenarioDir::Write(const std::string& name, const std::vector<uint8_t>& content) const {
    const std::string path = File(name);
    imagetool::WriteFile(path, content);
    return path;
}

// The addresses of entries 1 and 4 repeat ADDR_BEGIN_KERNEL and ADDR_BEGIN_PHYL1 in the files of
// WriteSampleFiles, so the two places must change together.
std::vector<SampleSegment> SampleSegments() {
    return {
        {1, imagetool::SampleBytes(3000, 1), 0x00460000, 0x00500000},
        {4, imagetool::SampleBytes(1500, 2), 0x002E0000, 0x00300000},
        {7, imagetool::SampleBytes(100, 3), 0x03E80000, 0x03E80000},  // no key: the initial address
    };
}

std::vector<uint8_t> SampleImage() {
    imagetool::ImageRecipe layout;
    for (const SampleSegment& segment : SampleSegments()) {
        imagetool::SegmentRecipe entry;
        entry.entry = segment.entry;
        entry.data = segment.data;
        layout.segments.push_back(entry);
    }
    return imagetool::BuildImage(layout);
}

// Both data files hold the same image; the load addresses come from the configuration files.
// Without hynix.cfg, datafile_h is still written.
void WriteSampleFiles(const ScenarioDir& dir, bool withHynixCfg) {
    dir.Write("sumsang.cfg",
              "; sumsang flash\r\nHARDWARE_VERSION = 0x20000\r\nADDR_BEGIN_KERNEL = 0x00460000\r\n"
              "ADDR_BEGIN_PHYL1 = 0x002E0000\r\nSIZE_PAYLOAD_DATAGRAM = 0x800\r\n");
    if (withHynixCfg) {
        dir.Write("hynix.cfg",
                  "; hynix flash\r\nADDR_BEGIN_KERNEL = 0x00500000\r\n"
                  "ADDR_BEGIN_PHYL1 = 0x00300000\r\nSIZE_PAYLOAD_DATAGRAM = 0x400\r\n");
    }
    const std::vector<uint8_t> image = SampleImage();
    dir.Write("datafile_s", image);
    dir.Write("datafile_h", image);
}

// Stops at the first segment that differs and leaves `why` untouched on success. The address is
// reported in decimal: 0x00460000 reads as 4587520. A version other than kVersionHynix is compared
// at the sumsang addresses.
bool FlashHoldsSample(const cardsim::SimulatedCard& card, const std::string& version,
                      std::string& why) {
    const bool hynix = version == card::kVersionHynix;
    for (const SampleSegment& segment : SampleSegments()) {
        const uint32_t addr = hynix ? segment.hynixLoadAddr : segment.sumsangLoadAddr;
        if (card.ReadFlash(addr, segment.data.size()) != segment.data) {
            why =
                "segment " + std::to_string(segment.entry) + " differs at " + std::to_string(addr);
            return false;
        }
    }
    return true;
}

// The window's logic, telling the rig after each burn-file command whether it published a job.
class UpgradeRig::CountingDialog : public CDownLoad_VarroDlg {
  public:
    explicit CountingDialog(UpgradeRig& rig) : m_rig(rig) {}

    void OnCommand(int id) override {
        // The base class must handle the command first: NoteCommandRun looks at g_pJob for what
        // that call published.
        CDownLoad_VarroDlg::OnCommand(id);
        if (id == IDC_BURN_FILE) m_rig.NoteCommandRun();
    }

  private:
    UpgradeRig& m_rig;
};

// The order matters: process state is reset before the time scale and data folder are set, and the
// card is started before it becomes the port system. The hook and the forwarding are in place
// before the window's thread starts.
UpgradeRig::UpgradeRig(const std::string& dataDir, cardsim::CardConfig config, double timeScale)
    : card(std::move(config)) {
    ResetProcessState();
    platform::SetTimeScale(timeScale);
    platform::SetDataDir(dataDir);
    Require(card.Start(), "the simulated card does not start: " + card.LastError());
    platform::SetPortSystem(&card);
    window.SetOnEvent([this](const WindowEvent& event) {
        std::function<void(const WindowEvent&)> hook;
        {
            // The hook is copied under the lock and called outside it, so it may itself call
            // SetHook without a deadlock.
            std::lock_guard<std::mutex> lock(m_hookMutex);
            hook = m_hook;
        }
        if (hook) hook(event);
    });
    window.Forward(&m_loop);
    // No supervisor: the scenario starts what it tests itself.
    m_dialog = std::make_unique<CountingDialog>(*this);
    m_windowThread = std::make_unique<WindowThread>(m_loop, *m_dialog);
    // Drops the events of the window's initialisation, so that a scenario's counts start from
    // zero.
    window.ClearEvents();
}

UpgradeRig::~UpgradeRig() {
    // The window's thread uses the loop and the dialog, so it goes first. After that, calls on the
    // port are recorded again and no longer reach a loop that is about to be destroyed.
    m_windowThread.reset();
    window.Forward(nullptr);
}

void UpgradeRig::SetHook(std::function<void(const WindowEvent&)> hook) {
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_hook = std::move(hook);
}

// On the window's thread, after a burn-file command: a job it published is the current one.
void UpgradeRig::NoteCommandRun() {
    DownloadJob* const job = g_pJob.load();
    // A command that published nothing leaves g_pJob null or at the job already counted, so it
    // adds nothing.
    if (job == nullptr || job == m_lastJob) return;
    m_lastJob = job;
    std::lock_guard<std::mutex> lock(m_jobMutex);
    ++m_publishedJobs;
    m_jobPublished.notify_all();
}

int UpgradeRig::Verifications() const {
    int count = 0;
    for (const std::string& status : window.StatusTexts()) count += status == kVerifyingStatus;
    return count;
}

int UpgradeRig::PublishedJobs() const {
    std::lock_guard<std::mutex> lock(m_jobMutex);
    return m_publishedJobs;
}

bool UpgradeRig::WaitForPublishedJobs(int count, uint32_t boundMs) const {
    std::unique_lock<std::mutex> lock(m_jobMutex);
    // The count is tested before waiting, so jobs published earlier satisfy the call at once.
    return m_jobPublished.wait_for(lock, std::chrono::milliseconds(boundMs),
                                   [&] { return m_publishedJobs >= count; });
}

int IdlePassCount(const std::vector<WindowEvent>& events) {
    int count = 0;
    for (const WindowEvent& event : events) {
        // The text must match exactly: a status that goes on with a port name is not an idle pass.
        if (event.kind == WindowEvent::Kind::ControlText && event.controlId == IDC_STATUS_LINE &&
            event.text == kIdleStatus) {
            ++count;
        }
    }
    return count;
}

bool WaitForIdlePasses(const RecordingWindow& window, int passes) {
    // The target is fixed before the wait: with 3 passes seen and 2 asked for, it waits for the
    // fifth.
    const int target = IdlePassCount(window.Events()) + passes;
    return window.WaitUntil(
        [target](const std::vector<WindowEvent>& events) {
            return IdlePassCount(events) >= target;
        },
        kIdlePassBoundMs);
}

void WaitForProcessEnd(uint32_t boundMs) {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    // Nothing notifies this and the predicate stays false, so a spurious wake-up can't end the
    // wait early. The process normally ends from another thread meanwhile; reaching the next line
    // means that it didn't.
    never.wait_for(lock, std::chrono::milliseconds(boundMs), [] { return false; });
    EndChild(false, "the process did not end");
}

std::string BoxTrace(const std::string& text) {
    return "]: " + platform::EscapeForTrace(text) + "\n";
}

std::string LabelTrace(int controlId, const std::string& text) {
    return "label " + std::to_string(controlId) + ": " + platform::EscapeForTrace(text) + "\n";
}

namespace {

// Each search starts where the previous match ended, so parts can't overlap: "ab" then "b" is
// found in "abb" but not in "ab". Other text may lie between the parts, and an empty list matches
// everything.
class InOrderMatcher : public testing::MatcherInterface<const std::string&> {
  public:
    explicit InOrderMatcher(std::vector<std::string> parts) : m_parts(std::move(parts)) {}

    bool MatchAndExplain(const std::string& text,
                         testing::MatchResultListener* listener) const override {
        size_t from = 0;
        for (const std::string& part : m_parts) {
            const size_t at = text.find(part, from);
            if (at == std::string::npos) {
                *listener << "missing, or out of order: \"" << part << "\"";
                return false;
            }
            from = at + part.size();
        }
        return true;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "holds, in this order:";
        for (const std::string& part : m_parts) *os << " \"" << part << "\"";
    }

  private:
    std::vector<std::string> m_parts;
};

}  // namespace

testing::Matcher<const std::string&> HasInOrder(std::vector<std::string> parts) {
    // The returned matcher takes ownership of the raw pointer.
    return testing::MakeMatcher(new InOrderMatcher(std::move(parts)));
}

// The "threadsafe" style starts the test program afresh and runs the test body again, which is
// what ScenarioDir's inherited variable relies on.
void UseThreadsafeDeathTests() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace rig

// Children end through _Exit, past the sanitizers' exit-time reports: make every report end
// the child at once, so that its test fails.
extern "C" const char* __tsan_default_options() {
    // The sanitizer's runtime finds this function by its exact name, so it must keep C linkage.
    return "halt_on_error=1";
}
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
