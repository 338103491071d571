#pragma once
// The main window (template 102): the upgrade's labels and progress bar, the burn-file
// command that accepts the image and publishes the download job, and the handling of the
// download workers' messages. The workers reach it through the window port.

#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "TemplateDialog.h"
#include "TextProgressCtrl.h"
#include "common/ToolVersion.h"
#include "common/WindowPort.h"

class QMenu;
class QtWindowPort;

// Set by the first accepted validation; never cleared while the program runs.
extern bool g_bImageVerified;

inline constexpr int ID_SYSCMD_ABOUT = 0x10;
inline constexpr char kMainWindowTitle[] = "KR9300E升级工具--Tessil(原Korvan)";
inline constexpr int kOuterWidth = 550, kOuterHeight = 300;

// For runs without a person at the screen (the demo, whole-program tests): each box goes to
// the trace output and is answered OK without being shown; the date question gets `dateAnswer`.
struct AutoAnswers {
    bool enabled = false;
    bool dateAnswer = true;  // true: OK
};

// The open-file dialog: the chosen file's full path, or nothing when it was cancelled.
using FileChooser = std::function<std::optional<std::string>(QWidget* owner)>;
std::optional<std::string> ChooseFileWithDialog(QWidget* owner);

class CDownLoad_VarroDlg : public CTemplateDialog {
    Q_OBJECT

  public:
    // `startSupervisor` is the last step of the initialisation (empty: nothing is started).
    explicit CDownLoad_VarroDlg(std::function<void()> startSupervisor = {},
                                QWidget* parent = nullptr);
    ~CDownLoad_VarroDlg() override;

    // Runs the window modally until Enter, Escape or the close box ends it.
    int DoModal();

    // The burn-file command of button 1000.
    void OnBurnFile();
    // A command of the window's menu; ID_SYSCMD_ABOUT opens the about box.
    void OnSysCommand(int id, intptr_t param);
    QIcon OnQueryDragIcon() const { return m_hAppIcon; }

    void SetAutoAnswers(const AutoAnswers& answers) { m_autoAnswers = answers; }
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    CTextProgressCtrl* BarAll() const { return m_barAll; }
    CTextProgressCtrl* BarSlot(int slot) const { return m_barSlot[slot]; }
    // The window's menu (the system menu's place on Linux): a right click opens it.
    QMenu* SystemMenu() const { return m_systemMenu; }
    WindowPort* Port() const;

    // On the GUI thread; the window port runs these for the other threads.
    void SetItemText(int controlId, const std::string& text);
    void ShowBox(const std::string& text, const std::string& caption, MessageIcon icon);
    bool AskDate(const std::string& dateText);

  signals:
    // The main label changed, or a box is about to be shown: a moment to grab the window.
    void stepChanged(const QString& step);

  protected:
    bool event(QEvent* event) override;  // worker messages, presses, port calls
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    bool OnInitDialog();
    void DoDataExchange(bool saveAndValidate);
    void UpdateData(bool saveAndValidate) { DoDataExchange(saveAndValidate); }
    void FillDropDownLists();
    void AppendAboutEntry();
    void InitBars();
    void ClearSlotTables();
    void LayOutForUpgrade();
    void ApplyOuterSize();
    void SetOwnItemText(int controlId, const std::string& text);
    void ShowItem(int controlId, bool show);
    void MoveItem(int controlId, const QRect& rect);
    void SetAccessibleNames();

    bool ChooseImage();
    bool VerifyJobImage(const std::string& imagePath);

    void OnWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
    void OnProgress(intptr_t percent, intptr_t slot);
    void OnOpenFailed(intptr_t slot);
    void OnLinkError(intptr_t slot);
    void OnDeviceError(intptr_t replyCode, intptr_t slot);

    CTextProgressCtrl* m_barAll = nullptr;
    std::array<CTextProgressCtrl*, 8> m_barSlot{};
    std::string m_strPath;
    std::string m_strStatus;
    int32_t m_nDownloadMode = 1;
    std::string m_strImage;
    QIcon m_hAppIcon;

    std::function<void()> m_startSupervisor;
    FileChooser m_chooseFile = ChooseFileWithDialog;
    AutoAnswers m_autoAnswers;
    QMenu* m_systemMenu = nullptr;
    QtWindowPort& m_port;
};
