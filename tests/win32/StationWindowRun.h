#pragma once
// The real station window on the Win32 front end, run modally on a thread of its own (the
// window's thread), over a station of the test's own that holds a real slot model: the test
// hands it steps (cards starting, progressing, ending) that run on the window's thread at the
// window's next tick, as the real station hands on what its children said.

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ui/StationControl.h"
#include "ui/StationDlg.h"

namespace win32_tests {

class ScriptedStation : public ui::StationControl {
  public:
    ui::StationModel& Model() override { return m_model; }
    void StartTaking() override { m_taking = true; }
    void StopTaking() override {
        m_taking = false;
        ++m_stops;
    }
    bool Taking() const override { return m_taking; }
    int CardsBeingWritten() const override { return m_writing; }
    void Tick() override;
    bool SetLogFolder(const std::string& folder, std::string& error) override;

    // Runs `step` on the window's thread at its next tick; false (with a test failure) when no
    // tick came to run it.
    bool RunOnTick(std::function<void(ScriptedStation&)> step);

    // For steps, on the window's thread. A card seen, started and given a version.
    void StartCard(const std::string& location, const std::string& version);
    void ShowStep(const std::string& location, const std::string& text);
    void Progress(const std::string& location, int64_t sent, int64_t total);
    void EndCard(const std::string& location, ui::CardOutcome outcome, const std::string& message);
    void SetHeader(const std::string& dataFolder, const std::vector<std::string>& versions,
                   const std::string& logPath);

    // No card is being written any more (what the test's cards did is left as it is).
    void ForgetWriting() { m_writing = 0; }

    int Ticks() const { return m_ticks; }
    int Stops() const { return m_stops; }
    std::string LastLogFolder() const;

  private:
    ui::StationModel m_model;
    std::atomic<bool> m_taking{false};
    std::atomic<int> m_writing{0};
    std::atomic<int> m_stops{0};
    std::atomic<int> m_ticks{0};
    int64_t m_now = 0;  // the model's moments, in steps of a second
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_steps;
    std::string m_logFolder;
};

// Eight cards in every state a slot shows, with the longest texts the upgrade shows, and the
// header filled: four being written, one completed, two failed, one waiting for its start.
void StageEightCards(ScriptedStation& station);

class StationWindowRun {
  public:
    explicit StationWindowRun(ScriptedStation& station);
    // Closes the window if it is still open (no card being written first), and waits for its
    // thread.
    ~StationWindowRun();
    StationWindowRun(const StationWindowRun&) = delete;
    StationWindowRun& operator=(const StationWindowRun&) = delete;

    // The window once it shows (null, with a test failure, when it does not come).
    HWND Window() const { return m_window; }
    HWND Item(int id) const { return GetDlgItem(m_window, id); }
    CStationDlg& Logic() { return m_dialog; }
    // The modal run's result once the window has ended, waiting at most `boundMs`.
    std::optional<int> WaitForEnd(uint32_t boundMs = 20000);

  private:
    ScriptedStation& m_station;
    CStationDlg m_dialog;
    std::promise<int> m_result;
    std::shared_future<int> m_ended;
    std::thread m_thread;
    HWND m_window = nullptr;
};

// The text of a control once it shows `text`, waited for at most `boundMs`: the window's
// thread sets it.
bool WaitForText(HWND dialog, int id, const std::string& text, uint32_t boundMs = 20000);

}  // namespace win32_tests
