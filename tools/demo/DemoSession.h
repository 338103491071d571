#pragma once
// How one run of the demo goes: on the screen with a person answering, or offscreen with
// automatic answers and grabs; and what the demo adds to the real window.

#include <string>

#include "demo/DemoOptions.h"

class QtMainWindow;

namespace demo {

class DemoCard;

struct RunMode {
    bool offscreen = false;
    bool autoAnswers = false;
    bool grabs = false;
    std::string grabsFolder;  // once prepared
};

// Offscreen when asked, when Qt is told so already, or when there is no display; then Qt is
// told so before the application object exists. Call before the QApplication.
RunMode ChooseRunMode(const DemoOptions& options);

// Makes the grabs folder when the run saves grabs; false with the reason in `error`.
bool PrepareGrabs(const DemoOptions& options, RunMode& mode, std::string& error);

// What the run starts with, on stderr: how it runs, then the trace header with the files of
// its data folder.
void TraceRunSetup(const RunMode& mode);

// Before the window is shown: automatic answers, grabs, the flash dump at each step, and the
// close after --close-after-ms, the keys of --keys-after-datagram.
void PrepareWindow(QtMainWindow& window, const DemoOptions& options, const RunMode& mode,
                   DemoCard& card);

}  // namespace demo
