#include "demo/DemoSession.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "control/RunHeader.h"
#include "demo/DemoCard.h"
#include "demo/StepGrabs.h"
#include "platform/Platform.h"
#include "qt/QtMainWindow.h"

namespace demo {
namespace {

constexpr char kOffscreenPlatform[] = "offscreen";
// How often the window's thread looks at the card for --keys-after-datagram.
constexpr int kKeysPollMs = 2;

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool QtToldOffscreen() {
    return qEnvironmentVariable("QT_QPA_PLATFORM") == kOffscreenPlatform;
}

// Closes the window `ms` (real) milliseconds from now, as a user would; `when` says from what.
void CloseLater(QtMainWindow& window, int64_t ms, const std::string& when) {
    QTimer::singleShot(std::chrono::milliseconds(ms), &window, [&window, when] {
        platform::Trace("demo: closing the window " + when + ", as a user would");
        window.close();
    });
}

// Enter and Escape, as a user presses them, once the card has received `datagrams` data
// datagrams. Looked at from the window's thread, so that nothing outlives the window.
void PressKeysAfterDatagram(QtMainWindow& window, const DemoCard& card, int datagrams) {
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, &card, timer, datagrams] {
        if (card.DataFramesReceived() < datagrams) return;
        timer->stop();
        platform::Trace("demo: pressing Enter and Escape in the window after data datagram " +
                        std::to_string(datagrams) + ", as a user might by mistake");
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QCoreApplication::postEvent(&window,
                                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        }
    });
    timer->start(kKeysPollMs);
}

}  // namespace

RunMode ChooseRunMode(const DemoOptions& options) {
    RunMode mode;
    mode.offscreen = options.offscreen || QtToldOffscreen() || !HasDisplay();
    if (mode.offscreen) qputenv("QT_QPA_PLATFORM", kOffscreenPlatform);
    mode.autoAnswers = mode.offscreen || options.autoAnswers;
    mode.grabs = mode.autoAnswers || !options.grabsDir.empty();
    return mode;
}

bool PrepareGrabs(const DemoOptions& options, RunMode& mode, std::string& error) {
    if (!mode.grabs) return true;
    return StepGrabs::PrepareFolder(options.grabsDir, mode.grabsFolder, error);
}

void TraceRunSetup(const RunMode& mode) {
    platform::Trace(std::string("demo: window ") +
                    (mode.offscreen ? "offscreen" : "on the screen") +
                    (mode.autoAnswers ? ", every box answered automatically" : ""));
    if (mode.grabs) platform::Trace("demo: grabs of the window go to " + mode.grabsFolder);
    TraceRunHeader();
}

void PrepareWindow(QtMainWindow& window, const DemoOptions& options, const RunMode& mode,
                   DemoCard& card) {
    AutoAnswers answers;
    answers.enabled = mode.autoAnswers;
    answers.dateAnswer = options.dateAnswer;
    window.SetAutoAnswers(answers);

    // The dump comes first: the completion box is the last moment before the process ends.
    QObject::connect(&window, &QtMainWindow::stepChanged, &window, [&card] { card.OnStep(); });
    if (mode.grabs) (new StepGrabs(window, mode.grabsFolder))->Begin();
    if (options.keysAfterDatagram > 0) {
        PressKeysAfterDatagram(window, card, options.keysAfterDatagram);
    }

    if (options.closeAfterMs < 0) return;
    if (options.closeAfterStep.empty()) {
        CloseLater(window, options.closeAfterMs,
                   "after " + std::to_string(options.closeAfterMs) + " ms");
        return;
    }
    // From the first step that shows the text on; later ones do not move the close.
    const QString wanted = QString::fromStdString(options.closeAfterStep);
    auto armed = std::make_shared<bool>(false);
    QObject::connect(
        &window, &QtMainWindow::stepChanged, &window,
        [&window, wanted, armed, ms = options.closeAfterMs](const QString& step) {
            if (*armed || !step.contains(wanted)) return;
            *armed = true;
            CloseLater(window, ms,
                       std::to_string(ms) + " ms after the step \"" + wanted.toStdString() + "\"");
        });
}

}  // namespace demo
