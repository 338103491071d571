#pragma once
// The main window (template 102): the upgrade's labels and progress bar, the burn-file
// command that accepts the image and publishes the download job, and the handling of the
// download workers' messages. It runs on the window's thread of its front end, which gives it
// its window (DialogView); other threads reach it through the window port.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/ToolVersion.h"
#include "common/WindowPort.h"
#include "ui/Dialog.h"
#include "ui/OpenHintBox.h"
#include "ui/TextProgressCtrl.h"

// Set by the first accepted validation; never cleared while the program runs.
extern bool g_bImageVerified;

inline constexpr int ID_SYSCMD_ABOUT = 0x10;
inline constexpr char kMainWindowTitle[] = "KR9300E升级工具--Tessil(原Korvan)";
inline constexpr int kOuterWidth = 550, kOuterHeight = 300;
inline constexpr int kBarSlotCount = 8;  // bars 1039 to 1046, one per download slot

class CDownLoad_VarroDlg : public ui::Dialog {
  public:
    // `startSupervisor` is the last step of the initialisation (empty: nothing is started).
    explicit CDownLoad_VarroDlg(std::function<void()> startSupervisor = {});
    ~CDownLoad_VarroDlg() override;

    // Runs the window modally in `frontEnd` until Enter, Escape or the close box ends it.
    int DoModal(ui::FrontEnd& frontEnd);

    // The initialisation, as the modal run starts: the window laid out for the upgrade, the
    // process-wide state it owns reset, and the supervisor started last.
    bool OnInitDialog() override;
    // Button 1000 is the burn-file command; OK and Cancel end the window.
    void OnCommand(int id) override;
    // Enter, Escape and the close box end the window, except while the card is being written
    // (g_bDownloading): Enter and Escape then do nothing, and the close box asks first.
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    // ID_SYSCMD_ABOUT opens the about box; false for the front end's own commands.
    bool OnSysCommand(int id, intptr_t param) override;
    // The burn-file command of button 1000.
    void OnBurnFile();
    // The five worker messages and WM_DL_PORT_HINT; the front end handles every other message
    // itself.
    void WindowProc(uint32_t message, intptr_t wParam, intptr_t lParam);

    // What the window port runs for other threads, on the window's thread. A box that comes
    // while the close question is up, once the card is no longer being written, tells how the
    // download ended: it takes the question's place, and the program ends as the box says.
    void SetItemText(int controlId, const std::string& text);
    void ShowStandardBox(const std::string& text);
    void ShowCaptionedBox(const std::string& text, const std::string& caption, MessageIcon icon);
    // The date question of the image check; false when it was cancelled.
    bool AskDate(const std::string& dateText);

    const CTextProgressCtrl& BarAll() const { return m_barAll; }
    const CTextProgressCtrl& BarSlot(int slot) const { return m_barSlot[slot]; }

  protected:
    void DoDataExchange(bool saveAndValidate) override;
    void OnDetach() override;

  private:
    void AppendAboutEntry();
    void InitBars();
    void ClearSlotTables();
    void LayOutForUpgrade();
    void SetOwnItemText(int controlId, const std::string& text);
    void TakeAwayMootCloseQuestion();

    bool ChooseImage();
    bool VerifyJobImage(const std::string& imagePath);

    void OnProgress(intptr_t percent, intptr_t slot);
    void OnOpenFailed(intptr_t slot);
    void OnLinkError(intptr_t slot);
    void OnDeviceError(intptr_t replyCode, intptr_t slot);
    void OnPortHints();

    CTextProgressCtrl m_barAll;
    std::array<CTextProgressCtrl, kBarSlotCount> m_barSlot;
    std::string m_strPath;
    std::string m_strStatus;
    int32_t m_nDownloadMode = 1;
    std::string m_strImage;

    std::function<void()> m_startSupervisor;
    OpenHintRelay m_openHints;
    bool m_bBarsBound = false;
    // The close question is up; it has been taken away by the download's end.
    bool m_bCloseAsked = false;
    bool m_bCloseMoot = false;
};
