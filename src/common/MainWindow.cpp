#include "common/MainWindow.h"

#include <atomic>
#include <cstdio>

#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "platform/Platform.h"

namespace {

std::atomic<WindowPort*> g_mainWindow{nullptr};

WindowPort* AliveWindow() {
    WindowPort* window = g_mainWindow.load();
    return window != nullptr && window->IsAlive() ? window : nullptr;
}

const char* IconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None: return "no icon";
        case MessageIcon::Warning: return "warning";
        case MessageIcon::Stop: return "stop";
        case MessageIcon::Information: return "information";
    }
    return "?";
}

}  // namespace

void SetMainWindow(WindowPort* window) { g_mainWindow.store(window); }
WindowPort* GetMainWindow() { return g_mainWindow.load(); }

void SetStatusText(const std::string& text) {
    WindowPort* window = AliveWindow();
    if (window == nullptr) return;
    platform::Trace("status: " + text);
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
    if (window != nullptr && window->IsAlive()) window->PostWorkerMessage(message, wParam, lParam);
}

bool AskImageDate(const std::string& dateText) {
    platform::Trace("date question: " + dateText);
    WindowPort* window = AliveWindow();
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
        case WM_DL_PROGRESS: return "WM_DL_PROGRESS";
        case WM_DL_OPEN_FAILED: return "WM_DL_OPEN_FAILED";
        case WM_DL_CONNECTED: return "WM_DL_CONNECTED";
        case WM_DL_LINK_ERROR: return "WM_DL_LINK_ERROR";
        case WM_DL_DEVICE_ERROR: return "WM_DL_DEVICE_ERROR";
        default: return "WM_?";
    }
}
