#pragma once
// The window's burn-file command for tests without the window: a press of the burn-file button
// on a RecordingWindow runs it later on a thread of its own, as the window's thread would.
// It takes the preset image, validates it once with VerifyImageFile, publishes a DownloadJob
// whose window is the recorder and writes the upgrade state 1.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "support/RecordingWindow.h"

class BurnFileStandIn {
public:
    // Hooks the recorder's events; `also` (optional) still sees every event first.
    explicit BurnFileStandIn(RecordingWindow& window,
                             std::function<void(const WindowEvent&)> also = nullptr);
    // Unhooks and waits for a command that is running. Only once no thread presses any more.
    ~BurnFileStandIn();
    BurnFileStandIn(const BurnFileStandIn&) = delete;
    BurnFileStandIn& operator=(const BurnFileStandIn&) = delete;

    int Runs() const;           // commands run to their end
    int Verifications() const;  // calls of VerifyImageFile
    int Published() const;      // jobs published
    // Waits (real time, bounded) until `count` jobs have been published; false on time-out.
    bool WaitForPublished(int count, uint32_t boundMs = 20000) const;

private:
    void Loop();
    void RunCommand();

    RecordingWindow& m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::condition_variable m_progress;
    int m_pending = 0;
    bool m_stop = false;
    bool m_verified = false;  // the command's own thread only
    int m_runs = 0;
    int m_verifications = 0;
    int m_published = 0;
    std::thread m_thread;
};
