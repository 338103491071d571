#pragma once
// What worker threads do to the main window. The Qt window implements it by running each call
// on the GUI thread; tests implement it with a recorder that answers from a script.

#include <cstdint>
#include <string>

#include "common/MessageIcon.h"

class WindowPort {
  public:
    virtual ~WindowPort() = default;

    // Whether the window exists and is alive.
    virtual bool IsAlive() = 0;

    // Sets a control's text; returns once the window has applied it.
    virtual void SetControlText(int controlId, const std::string& text) = 0;

    // Posts a worker message without waiting for it to be handled.
    virtual void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;

    // The standard message box: caption = application name, warning icon, OK. Modal for the
    // calling thread: returns when the user has closed it.
    virtual void ShowStandardMessageBox(const std::string& text) = 0;

    // A message box with its own caption and icon and an OK button; modal for the caller.
    virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                                MessageIcon icon) = 0;

    // The date-confirmation dialog with `dateText` in control 1003. False when cancelled.
    virtual bool ConfirmImageDate(const std::string& dateText) = 0;

    // Presses the hidden burn-file button: OnBurnFile runs later on the GUI thread.
    virtual void PressBurnFileButton() = 0;
};
