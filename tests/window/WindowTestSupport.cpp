#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "qt/DialogControls.h"
#include "support/ProcessState.h"

QApplication& EnsureApplication() {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    // Qt reads this while the application is constructed, so it has to be set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Reachable for the whole run; never destroyed under the tests' feet.
    static QApplication* const application = new QApplication(argc, argv);
    return *application;
}

void PumpEvents() {
    // Handling one event may post another; further rounds pick up such follow-ups.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool PumpUntil(const std::function<bool()>& done, int boundMs) {
    return QTest::qWaitFor(done, boundMs);
}

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(5);
}

ModalAnswerer::~ModalAnswerer() {
    m_timer.stop();
}

void ModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // A QPointer turns null when its widget is destroyed, so a new box at a reused address is not
    // mistaken for one already handled.
    for (const QPointer<QWidget>& handled : m_handled) {
        if (handled == modal) return;
    }
    // Noted before the callback runs, because a callback that spins the event loop would re-enter
    // Poll with the same widget.
    m_handled.emplace_back(modal);
    ++m_answered;
    m_answer(modal);
}

// The answerer keeps a reference to `seen`, so the vector must outlive it.
std::unique_ptr<ModalAnswerer> ModalAnswerer::AcceptingBoxes(std::vector<SeenBox>& seen) {
    return std::make_unique<ModalAnswerer>([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        SeenBox record;
        record.caption = box->windowTitle();
        record.text = box->text();
        record.icon = box->icon();
        record.ownedByMainWindow = qobject_cast<QtMainWindow*>(box->parentWidget());
        seen.push_back(record);
        box->button(QMessageBox::Ok)->click();
    });
}

void ResetWindowTestState() {
    ResetProcessState();
}

// The window refers to the logic, so `dialog` is declared first: built before the window and
// destroyed after it.
OpenMainWindow::OpenMainWindow(std::function<void()> startSupervisor)
    : dialog(std::move(startSupervisor)), window(dialog) {
    window.Open();
}

// The pixels that differ from the background (the bottom-right pixel, which no text of these
// labels reaches), in logical pixels; empty when there are none.
QRect InkBounds(const QImage& image) {
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.lightness() - background.lightness()) > 40) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    const double ratio = image.devicePixelRatio();
    return QRect(int(ink.x() / ratio), int(ink.y() / ratio), int(std::ceil(ink.width() / ratio)),
                 int(std::ceil(ink.height() / ratio)));
}

// The label as it would be with room to spare: wrapped text downwards, a single line sideways.
std::unique_ptr<QLabel> RoomyCopy(const QLabel& label) {
    auto copy = std::make_unique<QLabel>();
    copy->setFont(label.font());
    copy->setTextFormat(label.textFormat());
    copy->setAlignment(label.alignment());
    copy->setWordWrap(label.wordWrap());
    copy->setContentsMargins(label.contentsMargins());
    copy->setPalette(label.palette());
    copy->setText(label.text());
    const QSize size = label.size();
    copy->resize(label.wordWrap() ? QSize(size.width(), 3 * size.height())
                                  : QSize(3 * size.width(), size.height()));
    return copy;
}

testing::AssertionResult TextFitsLabel(QLabel& label, const QFont& windowFont) {
    // What the window shows of the label: as far as the window's edge.
    const QRect shown = label.visibleRegion().boundingRect();
    const QRect ink = InkBounds(RoomyCopy(label)->grab().toImage());
    if (ink.isEmpty()) return testing::AssertionFailure() << "the label draws nothing";
    if (!shown.contains(ink)) {
        return testing::AssertionFailure()
               << "the text's ink takes " << ink.width() << "x" << ink.height() << " at " << ink.x()
               << "," << ink.y() << "; the label shows " << shown.width() << "x" << shown.height()
               << " at scale " << label.devicePixelRatioF();
    }
    // The copy draws as the label does.
    if (InkBounds(label.grab().toImage()) != (ink & shown)) {
        return testing::AssertionFailure() << "the label draws otherwise than its copy";
    }
    // The glyphs are the template font's, not shrunk to fit.
    if (label.font() != windowFont ||
        QFontInfo(label.font()).pixelSize() != QFontInfo(windowFont).pixelSize()) {
        return testing::AssertionFailure() << "the label's font is not the window's";
    }
    return testing::AssertionSuccess();
}

std::string ControlText(const QtDialogWindow& dialog, int controlId) {
    return GetControlWindowText(dialog.GetDlgItem(controlId));
}

// Fontconfig keeps caches that it never frees; they are not the window's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
