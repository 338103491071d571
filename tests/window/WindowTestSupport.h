#pragma once
// What the window tests share: one QApplication per process (offscreen), event pumping, and
// an answerer that deals with modal dialogs and message boxes as they open.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt/QtMainWindow.h"
#include "ui/DownLoad_VarroDlg.h"

class QApplication;
class QImage;
class QLabel;

// Creates the application on first use (offscreen unless QT_QPA_PLATFORM says otherwise).
QApplication& EnsureApplication();

// Delivers the events posted so far, paints included.
void PumpEvents();

// Runs the event loop until `done` holds, at most `boundMs` of real time; false on time-out.
bool PumpUntil(const std::function<bool()>& done, int boundMs = 20000);

// A message box as the user saw it.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool ownedByMainWindow = false;
};

// Watches for modal widgets from the GUI thread's event loop, which keeps running inside
// every modal dialog, and hands each new one to `answer` once. The answer must close it.
class ModalAnswerer {
  public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer);
    ~ModalAnswerer();
    int Answered() const { return m_answered; }

    // An answerer that records every message box and presses its OK button; other modal
    // dialogs are rejected.
    static std::unique_ptr<ModalAnswerer> AcceptingBoxes(std::vector<SeenBox>& seen);

  private:
    void Poll();

    std::function<void(QWidget*)> m_answer;
    std::vector<QPointer<QWidget>> m_handled;
    QTimer m_timer;
    int m_answered = 0;
};

// The state every window test starts from: the core's process-wide state, the window's own
// flag, and no main window.
void ResetWindowTestState();

// The main window's logic and its Qt window, initialised as the window's modal run starts it.
struct OpenMainWindow {
    explicit OpenMainWindow(std::function<void()> startSupervisor = {});

    CDownLoad_VarroDlg dialog;
    QtMainWindow window;
};

// A shown main window, made afresh for each test from the reset state.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ResetWindowTestState();
        main = std::make_unique<OpenMainWindow>();
        window = &main->window;
        window->show();
    }
    void TearDown() override {
        main.reset();
        ResetWindowTestState();
    }
    // The window goes (and its logic with it); the window port stays.
    void CloseWindow() {
        main.reset();
        window = nullptr;
    }

    std::unique_ptr<OpenMainWindow> main;
    QtMainWindow* window = nullptr;
};

// The text of a control, by id, as it was set.
std::string ControlText(const QtDialogWindow& dialog, int controlId);

// The pixels that differ from the background (the bottom-right pixel, which no text of the
// labels reaches), in logical pixels; empty when there are none.
QRect InkBounds(const QImage& image);
// The label as it would be with room to spare: wrapped text downwards, a single line sideways.
std::unique_ptr<QLabel> RoomyCopy(const QLabel& label);
// Whether the label shows its text whole (its ink with room to spare lies inside what the
// window shows of the label), drawn as the copy draws it, in the window's font and size.
testing::AssertionResult TextFitsLabel(QLabel& label, const QFont& windowFont);
