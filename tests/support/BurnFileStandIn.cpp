/*
 * Turns recorded button presses into commands on a separate thread. The recorder's hook raises a
 * pending count under the mutex, and the loop takes presses one at a time. The result counters use
 * the same mutex, and each published job wakes those waiting for it.
 */
#include "support/BurnFileStandIn.h"

#include <chrono>

#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "image/ImageVerify.h"

BurnFileStandIn::BurnFileStandIn(RecordingWindow& window,
                                 std::function<void(const WindowEvent&)> also)
    : m_window(window) {
    m_thread = std::thread([this] { Loop(); });
    m_window.SetOnEvent([this, also](const WindowEvent& event) {
        if (also) also(event);
        if (event.kind != WindowEvent::Kind::BurnPress) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pending;
        m_wake.notify_one();
    });
}

BurnFileStandIn::~BurnFileStandIn() {
    m_window.SetOnEvent(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void BurnFileStandIn::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending > 0; });
        // Stop is tested before pending presses, so presses still queued at destruction are
        // dropped; a running command finishes first.
        if (m_stop) return;
        --m_pending;
        // RunCommand locks the same non-recursive mutex, and presses must be able to queue
        // meanwhile.
        lock.unlock();
        RunCommand();
        lock.lock();
        // Counts commands that returned early too, so Runs can exceed Published.
        ++m_runs;
    }
}

void BurnFileStandIn::RunCommand() {
    const std::string path = g_strPresetImage.Get();
    if (path.empty()) return;  // the window would ask for a file here
    SetMainWindowText(IDC_PATH_LABEL, path);
    SetMainWindowText(IDC_MAIN_LABEL, "正在检查文件完整性...");
    if (!m_verified) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_verifications;
        }
        // After a failed check m_verified stays false, so the next press verifies again; after a
        // success later presses skip it.
        if (VerifyImageFile(path) == 0) return;
        m_verified = true;
    }
    PublishJob(new DownloadJob{&m_window, path, 1});
    SetUpgradeState(kUpgradeAccepted);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_published;
    }
    m_progress.notify_all();
}

int BurnFileStandIn::Runs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

int BurnFileStandIn::Verifications() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_verifications;
}

int BurnFileStandIn::Published() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_published;
}

bool BurnFileStandIn::WaitForPublished(int count, uint32_t boundMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(boundMs),
                               [&] { return m_published >= count; });
}
