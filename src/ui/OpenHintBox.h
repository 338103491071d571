#pragma once
// What the window tells a person when the card's port is there but cannot be opened (no
// permission, another program holds it): the serial backend's hint (platform/PortHints.h),
// brought from the thread whose open failed to the window's thread, and its text. The backend
// gives each port and reason once; the search goes on meanwhile.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/WindowPort.h"
#include "platform/PortHints.h"

// The message box text: the port, what is wrong, what to do.
std::string OpenHintText(const platform::OpenHint& hint);

// Hears the backend's hints while the window runs. A hint waits here, and a WM_DL_PORT_HINT
// posted to the window tells its thread to take it; the thread that failed does not wait.
class OpenHintRelay {
  public:
    OpenHintRelay();
    ~OpenHintRelay();
    OpenHintRelay(const OpenHintRelay&) = delete;
    OpenHintRelay& operator=(const OpenHintRelay&) = delete;

    // From now on, hints go to `window` (the window as other threads reach it).
    void Start(WindowPort* window);
    // No more hints: the window is going.
    void Stop();
    // The hints that have come since the last call, oldest first.
    std::vector<platform::OpenHint> Take();

  private:
    struct Waiting {
        std::mutex mutex;
        std::deque<platform::OpenHint> hints;
    };
    std::shared_ptr<Waiting> m_waiting;
    bool m_started = false;
};
