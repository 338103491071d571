#pragma once
// The main window as the core reaches it. Every call also goes to the trace output, so that
// a run's trace tells its whole story.

#include <cstdint>
#include <string>

#include "common/WindowPort.h"

// The window registers itself when it exists and clears the pointer when it goes.
void SetMainWindow(WindowPort* window);
WindowPort* GetMainWindow();

// Status line (control 1010); nothing happens while the main window does not exist.
void SetStatusText(const std::string& text);
// The text and two numbers as "%s, %d, %d", cut to TRACE_BUFFER_SIZE - 1 bytes.
inline constexpr int TRACE_BUFFER_SIZE = 1024;
void SetStatusTrace(const std::string& text, int first, int second);

// Sets a label of the main window (1038, 1048, ...); returns once it is shown.
void SetMainWindowText(int controlId, const std::string& text);

// The standard message box, owned by the main window.
void StandardMessageBox(const std::string& text);
// A message box with its own caption and icon, owned by the main window.
void CaptionedMessageBox(const std::string& text, const std::string& caption, MessageIcon icon);

// Posts a worker message to `window` (a job's hNotifyWnd).
void PostWorkerMessage(WindowPort* window, uint32_t message, intptr_t wParam, intptr_t lParam);

// The date question of the image check; false when the user cancelled.
bool AskImageDate(const std::string& dateText);

// Clicks the hidden burn-file button without waiting.
void PressBurnFileButton();
