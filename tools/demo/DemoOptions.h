#pragma once
// The demo's command line. The real program takes no options; the demo takes these to run
// unattended, to point it at other files and to make the simulated card misbehave.

#include <cstdint>
#include <string>

#include "cardsim/CardConfig.h"

namespace demo {

// The card's pause before it answers each data datagram, so that a person sees the bar move.
inline constexpr uint32_t kDemoFlashDelayMs = 100;

// When the card is pulled out of the computer in the middle of an upgrade.
enum class UnplugAt {
    Never,
    VersionQuery,   // as the version query arrives
    Switch,         // once the image has been accepted, before the switch command is written
    Handshake,      // at the first handshake byte the card is not ready for
    AfterDatagram,  // once the card has answered data datagram unplugAfterDatagram, as the
                    // tool writes its next datagram
};

struct DemoOptions {
    bool help = false;
    std::string dataDir;    // empty: the demo's own folder
    bool oldImage = false;  // the demo's images dated before 2005-06-20, so the date question comes
    std::string grabsDir;   // empty: a new temporary folder, when grabs are saved
    bool offscreen = false;
    bool autoAnswers = false;
    bool dateAnswer = true;     // the answer to the date question when answering automatically
    double timeScale = 1.0;     // every pause of the tool and the card, scaled
    int64_t closeAfterMs = -1;  // >= 0: close the window after this many (real) milliseconds
    // Not empty: closeAfterMs counts from the first step (label or box) showing this text.
    std::string closeAfterStep;
    // > 0: once the card has received this many data datagrams, Enter and Escape are pressed
    // in the window, as a user might by mistake.
    int keysAfterDatagram = 0;
    // Not empty: Enter and Escape are pressed at the first step (label or box) showing this.
    std::string keysAtStep;

    cardsim::CardConfig card;
    int noSwitchCommands = 0;  // the card ignores this many switch commands before it obeys
    bool removeImageOnSwitch = false;
    std::string flashDumpPath;  // the card's flash goes here once the card has completed

    UnplugAt unplugAt = UnplugAt::Never;
    int unplugAfterDatagram = 0;  // UnplugAt::AfterDatagram: from 1, resends counted
};

// Which window the demo runs. The Win32 window answers nothing by itself, saves no grabs and
// tells the demo of none of its steps: the options that need these are the Qt demo's alone.
enum class DemoWindow { Qt, Win32 };

// Fills `options` from argv[1...]; false with a message in `error` when an option is unknown,
// is not for `window`, or its value does not fit.
bool ParseDemoOptions(int argc, char** argv, DemoOptions& options, std::string& error,
                      DemoWindow window = DemoWindow::Qt);

// What --help prints.
std::string DemoHelpText(DemoWindow window = DemoWindow::Qt);

// Whether `name` is an option of the demo's window (answers, grabs, closing, key presses).
bool IsWindowOption(const std::string& name);

// Where the demo's configuration files and images are, once the options are parsed: --data-dir,
// the folder of the old images for --old-image, or empty for the demo's own folder.
std::string DemoDataDir(const DemoOptions& options);

}  // namespace demo
