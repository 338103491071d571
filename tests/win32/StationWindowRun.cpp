/*
 * Lets a test thread drive the real station window without touching its state directly. The test
 * queues steps in m_steps under m_mutex, Tick takes them off on the window's thread, and the steps
 * change the slot model there. StationWindowRun starts that thread, finds the window by its title
 * and hands the modal result back through a future. RunOnTick needs a window that is already
 * running, since without one no tick comes.
 */
#include "StationWindowRun.h"

#include <gtest/gtest.h>

#include "TopWindows.h"
#include "win32/Win32StationWindow.h"

namespace win32_tests {

void ScriptedStation::Tick() {
    ++m_ticks;
    std::function<void()> step;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_steps.empty()) return;
        // Taken out under the lock but run after its release: the mutex is not recursive, so a
        // step that called SetLogFolder or LastLogFolder while it was held would deadlock.
        step = std::move(m_steps.front());
        m_steps.pop_front();
    }
    step();
}

bool ScriptedStation::SetLogFolder(const std::string& folder, std::string&) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logFolder = folder;
    }
    m_model.SetLogPath(folder + "\\station-20270102.csv");
    return true;
}

std::string ScriptedStation::LastLogFolder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logFolder;
}

// Blocks its caller, so it must not be called on the window's thread: that would hold up the very
// tick it waits for. After 20 seconds it gives up, but the step stays queued and may still run, so
// whatever it captures must outlive the wait.
bool ScriptedStation::RunOnTick(std::function<void(ScriptedStation&)> step) {
    // Shared because std::function needs a copyable callable and a promise can only be moved; it
    // also keeps the promise alive for a step that runs late.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back([this, step = std::move(step), done] {
            step(*this);
            done->set_value();
        });
    }
    const bool inTime = ran.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(inTime) << "no tick of the window ran the step";
    return inTime;
}

void ScriptedStation::StartCard(const std::string& location, const std::string& version) {
    m_model.CardSeen(location);
    // The counter goes up before use, so the first moment is 1000 and the next 2000; Progress and
    // EndCard advance the same counter, which keeps the moments in order.
    m_model.CardStarted(location, ui::Moment{(++m_now) * 1000});
    if (!version.empty()) m_model.VersionKnown(location, version);
    ++m_writing;
}

void ScriptedStation::ShowStep(const std::string& location, const std::string& text) {
    m_model.StepShown(location, text);
}

void ScriptedStation::Progress(const std::string& location, int64_t sent, int64_t total) {
    m_model.Progress(location, sent, total, ui::Moment{(++m_now) * 1000});
}

void ScriptedStation::EndCard(const std::string& location, ui::CardOutcome outcome,
                              const std::string& message) {
    m_model.CardEnded(location, outcome, message, outcome == ui::CardOutcome::Completed ? 0 : 1,
                      ui::Moment{(++m_now) * 1000});
    // Undoes the increment in StartCard; ending a card that was not started, or one already
    // dropped by ForgetWriting, takes the count below zero.
    --m_writing;
}

void ScriptedStation::SetHeader(const std::string& dataFolder,
                                const std::vector<std::string>& versions,
                                const std::string& logPath) {
    m_model.SetDataFolder(dataFolder);
    m_model.SetImageVersions(versions);
    m_model.SetLogPath(logPath);
}

// Eight cards in every state a slot shows, with the longest texts the upgrade shows.
void StageEightCards(ScriptedStation& s) {
    s.SetHeader("C:\\Users\\工位一\\Desktop\\KR9300E 升级\\固件 2027-01-02\\数据文件",
                {"2.00.00", "2.10.00"},
                "C:\\Users\\工位一\\Desktop\\KR9300E 升级\\station-20270102.csv");
    // The ports of one hub on the first root port, as Windows names their places.
    auto at = [](int port) {
        return "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(" + std::to_string(port) + ")";
    };
    const char* steps[] = {
        "正在查找下载端口（请确保已插入数据卡）...",
        "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作",
        "正在设置下载标记位及重启数据卡...",
        "正在读取硬件版本号",
    };
    for (int slot = 0; slot < 4; ++slot) {
        s.StartCard(at(slot + 1), slot % 2 == 0 ? "2.00.00" : "2.10.00");
        s.ShowStep(at(slot + 1), steps[slot]);
        s.Progress(at(slot + 1), 1000000 * (slot + 1), 4194304);
    }
    const struct {
        ui::CardOutcome outcome;
        const char* message;
    } ended[] = {
        {ui::CardOutcome::Completed, "固件升级完成.\r\n请重新插拔数据卡!"},
        {ui::CardOutcome::Failed, "下载有错误，请重新运行下载程序"},
        {ui::CardOutcome::Failed, "升级失败，数据卡无应答 请重新插拔数据卡后重新运行本工具"},
    };
    for (int i = 0; i < 3; ++i) {
        s.StartCard(at(5 + i), "2.10.00");
        if (ended[i].outcome == ui::CardOutcome::Completed) s.Progress(at(5 + i), 4194304, 4194304);
        s.EndCard(at(5 + i), ended[i].outcome, ended[i].message);
    }
    // Seen but not started, so a fresh station ends with m_writing at 4: seven starts less three
    // ends.
    s.Model().CardSeen(at(8));
}

// m_result is declared before m_ended, so the promise exists when its future is taken.
StationWindowRun::StationWindowRun(ScriptedStation& station)
    : m_station(station), m_dialog(station), m_ended(m_result.get_future()) {
    m_thread = std::thread([this] {
        win32ui::Win32StationWindow window(m_dialog);
        m_result.set_value(window.RunModal());
    });
    m_window = WaitForWindow(GetCurrentProcessId(), kStationWindowTitle);
    EXPECT_NE(m_window, nullptr) << "the station window did not show";
}

StationWindowRun::~StationWindowRun() {
    if (m_ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
        IsWindow(m_window)) {
        // No card left being written: the close then asks nothing.
        m_station.RunOnTick([](ScriptedStation& station) { station.ForgetWriting(); });
        PostMessageW(m_window, WM_CLOSE, 0, 0);
    }
    m_thread.join();
}

std::optional<int> StationWindowRun::WaitForEnd(uint32_t boundMs) {
    if (m_ended.wait_for(std::chrono::milliseconds(boundMs)) != std::future_status::ready) {
        return std::nullopt;
    }
    // The future is shared, so the result can be read again by a later call.
    return m_ended.get();
}

bool WaitForText(HWND dialog, int id, const std::string& text, uint32_t boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (ControlText(dialog, id) != text) {
        if (GetTickCount64() >= end) return false;
        Sleep(10);
    }
    return true;
}

}  // namespace win32_tests
