/*
 * Carries calls from any thread to the one registered window and writes them to the trace. The
 * window pointer sits in an atomic; most functions fetch it through a helper that yields null for
 * a missing or dead window, and then skip the window call. Message boxes are traced before and
 * after the call, so the trace shows how long the user kept them open. Status texts pass through a
 * filter first, because port searches repeat them quickly.
 */
#include "common/MainWindow.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "platform/Platform.h"

namespace {

std::atomic<WindowPort*> g_mainWindow{nullptr};

// Loads the pointer once, so the null check, the IsAlive() call and the returned value all concern
// the same window even if SetMainWindow() runs meanwhile.
WindowPort* AliveWindow() {
    WindowPort* window = g_mainWindow.load();
    return window != nullptr && window->IsAlive() ? window : nullptr;
}

// The port searches set the same status up to a hundred times a second; the trace shows such a
// run of equal texts at most once a (scaled) second, with the count of those left out, so that
// the lines around it stay readable.
class StatusTraceFilter {
  public:
    // With an unscaled interval, a text traced at 0 ms and repeated every 100 ms is counted nine
    // times up to 900 ms; the call at 1000 ms writes "(9 more times)" and then the text again. A
    // different text ends the run at once.
    void Trace(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        const auto interval = std::chrono::milliseconds(platform::ScaledMs(kRepeatIntervalMs));
        if (text == m_last && now - m_lastTraced < interval) {
            ++m_left;
            return;
        }
        // Must come before m_last is replaced, since the count belongs to the old text. A run's
        // count is written only when a later call gets here.
        if (m_left > 0) {
            platform::Trace("status: " + m_last + " (" + std::to_string(m_left) + " more times)");
        }
        m_last = text;
        m_lastTraced = now;
        m_left = 0;
        platform::Trace("status: " + text);
    }

  private:
    static constexpr uint32_t kRepeatIntervalMs = 1000;
    std::mutex m_mutex;
    std::string m_last;
    std::chrono::steady_clock::time_point m_lastTraced{};
    uint64_t m_left = 0;
};

StatusTraceFilter g_statusTrace;

}  // namespace

void SetMainWindow(WindowPort* window) {
    g_mainWindow.store(window);
}
WindowPort* GetMainWindow() {
    return g_mainWindow.load();
}

void SetStatusText(const std::string& text) {
    WindowPort* window = AliveWindow();
    // Unlike the label and box functions, this leaves no trace line when there is no window.
    if (window == nullptr) return;
    g_statusTrace.Trace(text);
    window->SetControlText(IDC_STATUS_LINE, text);
}

void SetStatusTrace(const std::string& text, int first, int second) {
    char buffer[TRACE_BUFFER_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s, %d, %d", text.c_str(), first, second);
    SetStatusText(buffer);
}

void SetMainWindowText(int controlId, const std::string& text) {
    platform::Trace("label " + std::to_string(controlId) + ": " + text);
    if (WindowPort* window = AliveWindow()) window->SetControlText(controlId, text);
}

void StandardMessageBox(const std::string& text) {
    platform::Trace("message box [" + platform::ApplicationName() + ", warning]: " + text);
    if (WindowPort* window = AliveWindow()) window->ShowStandardMessageBox(text);
    platform::Trace("message box closed");
}

void CaptionedMessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
    platform::Trace("message box [" + caption + ", " + IconName(icon) + "]: " + text);
    if (WindowPort* window = AliveWindow()) window->ShowMessageBox(text, caption, icon);
    platform::Trace("message box closed");
}

void PostWorkerMessage(WindowPort* window, uint32_t message, intptr_t wParam, intptr_t lParam) {
    platform::Trace(std::string("post ") + WorkerMessageName(message) + "(" +
                    std::to_string(wParam) + ", " + std::to_string(lParam) + ")");
    // Checks the window it was handed, not the registered one, as a job keeps its own target.
    if (window != nullptr && window->IsAlive()) window->PostWorkerMessage(message, wParam, lParam);
}

bool AskImageDate(const std::string& dateText) {
    platform::Trace("date question: " + dateText);
    WindowPort* window = AliveWindow();
    // Without a live window nobody can be asked, and the answer counts as yes.
    const bool goOn = window == nullptr || window->ConfirmImageDate(dateText);
    platform::Trace(goOn ? "date question answered OK" : "date question cancelled");
    return goOn;
}

void PressBurnFileButton() {
    platform::Trace("press burn-file button");
    if (WindowPort* window = AliveWindow()) window->PressBurnFileButton();
}

const char* WorkerMessageName(uint32_t message) {
    switch (message) {
        case WM_DL_PROGRESS:
            return "WM_DL_PROGRESS";
        case WM_DL_OPEN_FAILED:
            return "WM_DL_OPEN_FAILED";
        case WM_DL_CONNECTED:
            return "WM_DL_CONNECTED";
        case WM_DL_LINK_ERROR:
            return "WM_DL_LINK_ERROR";
        case WM_DL_DEVICE_ERROR:
            return "WM_DL_DEVICE_ERROR";
        case WM_DL_PORT_HINT:
            return "WM_DL_PORT_HINT";
        default:
            return "WM_?";
    }
}
