#pragma once
// The Qt window of the main window's logic (CDownLoad_VarroDlg): the template's controls, the
// frame with its own taskbar button, the icon painted while minimised, and the target of the
// window port, which brings the workers' calls to the GUI thread.

#include <QIcon>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "qt/QtDialogWindow.h"

class CDownLoad_VarroDlg;
class QtWindowPort;

// A box, question or date question that the window is about to show. A run without a person
// at the screen (the demo) may answer it instead: its stand-in gives the answer (true: OK or
// Yes), or nothing to have it shown.
struct ModalRequest {
    enum class Kind { Box, Question, DateQuestion };
    Kind kind = Kind::Box;
    std::string text;
    std::string caption;  // boxes
};
using ModalStandIn = std::function<std::optional<bool>(const ModalRequest&)>;

class QtMainWindow : public QtDialogWindow {
    Q_OBJECT

  public:
    // The window of `dialog`; it can be reached through the window port from here on.
    explicit QtMainWindow(CDownLoad_VarroDlg& dialog, QWidget* parent = nullptr);
    ~QtMainWindow() override;

    // Initialises the window (as its modal run starts) and runs it until it ends.
    int RunModal() override;
    // The first half of the modal run: the initialisation, once. The window is then open.
    void Open();

    CDownLoad_VarroDlg& MainDialog() const { return m_logic; }
    void SetModalStandIn(ModalStandIn standIn) { m_standIn = std::move(standIn); }

    WindowPort* Handle() override;
    void SetItemText(int id, const std::string& text) override;
    void ShowStandardBox(const std::string& text) override;
    void ShowCaptionedBox(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;
    bool AskQuestion(const std::string& text) override;
    int RunVersionDialog(CVersionDlg& dialog) override;

  Q_SIGNALS:
    // The window is initialised, before any worker's call reaches it.
    void opened();
    // While the window is open: the main label changed, or a box is about to be shown. A
    // moment to grab the window.
    void stepChanged(const QString& step);

  protected:
    bool event(QEvent* event) override;  // the window port's calls
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void SetAccessibleNames();
    void ShowStep(const QString& step);
    // The stand-in's answer, when it gives one; the demo's grabs see the step first.
    std::optional<bool> StandInAnswer(const ModalRequest& request);

    CDownLoad_VarroDlg& m_logic;
    QIcon m_hAppIcon;
    ModalStandIn m_standIn;
    bool m_bOpen = false;
    QtWindowPort& m_port;
};

// The front end that runs the main window: a QtMainWindow on the window's thread, which is
// the thread of the QApplication.
class QtFrontEnd : public ui::FrontEnd {
  public:
    // `prepare` sees each window before its modal run starts (the demo sets its answers).
    void SetPrepare(std::function<void(QtMainWindow&)> prepare) { m_prepare = std::move(prepare); }
    int RunModal(CDownLoad_VarroDlg& dialog) override;

  private:
    std::function<void(QtMainWindow&)> m_prepare;
};
