#pragma once
// What the detection, supervisor and whole-upgrade tests put around the core. Those threads
// never end, so each scenario runs in a death-test child: the parent prepares a folder of
// configuration files and images, the child builds the rig, runs the core and ends with the
// core's own exit or with EndChild.

#include <gmock/gmock.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cardsim/SimulatedCard.h"
#include "common/DownloadJob.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "support/WindowThread.h"
#include "ui/MessageLoop.h"

namespace rig {

// Exit codes of a child that ends by itself rather than through the core.
inline constexpr int kChildPassed = 42;
inline constexpr int kChildFailed = 43;

// Ends the child: kChildPassed, or kChildFailed with `why` on stderr.
[[noreturn]] void EndChild(bool passed, const std::string& why);
// A failed check ends the child at once with kChildFailed.
void Require(bool condition, const std::string& what);

// The folder of one death test. The parent creates it and names it to the child through the
// environment; the child, which runs the test body again, uses that same folder.
class ScenarioDir {
  public:
    ScenarioDir();
    ~ScenarioDir();
    ScenarioDir(const ScenarioDir&) = delete;
    ScenarioDir& operator=(const ScenarioDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const;
    std::string Write(const std::string& name, const std::vector<uint8_t>& content) const;

  private:
    std::unique_ptr<TempDir> m_owned;  // the parent's only
    std::string m_path;
};

// One segment of the sample images, and where the configuration files put it.
struct SampleSegment {
    int entry;
    std::vector<uint8_t> data;
    uint32_t sumsangLoadAddr;
    uint32_t hynixLoadAddr;
};
// Payload sizes that the sample configuration files set.
inline constexpr uint32_t kSumsangPayloadSize = 0x800;
inline constexpr uint32_t kHynixPayloadSize = 0x400;

std::vector<SampleSegment> SampleSegments();
// The image of the sample segments (entries 1, 4 and 7, with short last chunks).
std::vector<uint8_t> SampleImage();
// sumsang.cfg, hynix.cfg, datafile_s and datafile_h in `dir`; `withHynixCfg` false leaves
// hynix.cfg out.
void WriteSampleFiles(const ScenarioDir& dir, bool withHynixCfg = true);
// Whether the card's flash holds every sample segment at the address its version loads it to.
bool FlashHoldsSample(const cardsim::SimulatedCard& card, const std::string& version,
                      std::string& why);

// Everything around the core in a child: process state reset, time scale, data folder, the
// simulated card as the port system, and the main window: the real window logic, run modally
// on a window thread of its own with the recorder as its view and in front of its port. The
// window is initialised when the constructor returns, with nothing started; the recorder
// holds what happens from then on.
class UpgradeRig {
  public:
    UpgradeRig(const std::string& dataDir, cardsim::CardConfig config,
               double timeScale = kTimeScale);
    // Ends the window's modal run.
    ~UpgradeRig();
    UpgradeRig(const UpgradeRig&) = delete;
    UpgradeRig& operator=(const UpgradeRig&) = delete;

    // Runs on the calling thread for every window event, as it is recorded.
    void SetHook(std::function<void(const WindowEvent&)> hook);

    // Calls of VerifyImageFile by the burn-file command.
    int Verifications() const;
    // Jobs that the burn-file command has published.
    int PublishedJobs() const;
    // Waits (real time, bounded) until `count` jobs have been published; false on time-out.
    bool WaitForPublishedJobs(int count, uint32_t boundMs = 20000) const;

    static constexpr double kTimeScale = 0.05;

    RecordingWindow window;
    cardsim::SimulatedCard card;

  private:
    class CountingDialog;

    void NoteCommandRun();

    std::mutex m_hookMutex;
    std::function<void(const WindowEvent&)> m_hook;
    mutable std::mutex m_jobMutex;
    mutable std::condition_variable m_jobPublished;
    int m_publishedJobs = 0;
    DownloadJob* m_lastJob = nullptr;  // the window's thread only
    ui::MessageLoop m_loop{window};
    std::unique_ptr<CountingDialog> m_dialog;
    std::unique_ptr<WindowThread> m_windowThread;
};

// Waits (bounded) until the detection worker has begun `passes` more search passes after
// the events seen so far, each marked by its status text with no port found.
bool WaitForIdlePasses(const RecordingWindow& window, int passes);
// How many status texts "找到串口2:" with no port name the window has seen.
int IdlePassCount(const std::vector<WindowEvent>& events);

// Waits (bounded) for the core to end the process; ends the child as failed when it does not.
[[noreturn]] void WaitForProcessEnd(uint32_t boundMs = 30000);

// The trace line's tail of a standard message box: "]: " and the text as the trace writes it.
std::string BoxTrace(const std::string& text);
// The trace line of a main-window label.
std::string LabelTrace(int controlId, const std::string& text);
// A text that holds every one of `parts`, in this order.
testing::Matcher<const std::string&> HasInOrder(std::vector<std::string> parts);

// Death tests here run their children through a fresh exec.
void UseThreadsafeDeathTests();

}  // namespace rig
