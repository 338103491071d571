#include "win32/Win32DialogWindow.h"

#include <commdlg.h>

#include <algorithm>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"
#include "ui/AboutDlg.h"
#include "ui/VersionDlg.h"
#include "win32/DisplayScale.h"
#include "win32/FolderChoice.h"

namespace win32ui {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr DWORD kPathBufferSize = 32768;  // the longest path Windows knows

UINT IconStyle(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return 0;
        case MessageIcon::Warning:
            return MB_ICONWARNING;
        case MessageIcon::Stop:
            return MB_ICONERROR;
        case MessageIcon::Information:
            return MB_ICONINFORMATION;
    }
    return 0;
}

bool IsProgressControl(ui::ControlKind kind) {
    return kind == ui::ControlKind::ProgressBar || kind == ui::ControlKind::ProgressBarBordered;
}

// Icon resource 128 at one size, loaded once for the process.
HICON AppIcon(int size) {
    static std::map<int, HICON> icons;
    // A new size starts as a null entry. A load that fails leaves it null, so the next call tries
    // again.
    HICON& icon = icons[size];
    if (icon == nullptr) {
        icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(kIdrMainFrame), IMAGE_ICON, size,
                                             size, LR_DEFAULTCOLOR));
    }
    return icon;
}

}  // namespace

void CentreWindow(HWND window, HWND owner) {
    RECT own{};
    GetWindowRect(window, &own);
    const HMONITOR monitor =
        MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    RECT over = info.rcWork;
    // A hidden or minimised owner has no useful place on the screen, so the work area of its
    // monitor serves instead.
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    const int width = own.right - own.left, height = own.bottom - own.top;
    // Example: an owner from 1700 to 2100 and a dialog 400 wide give x = 1700; on a work area from
    // 0 to 1920 the limit below makes it 1520. A dialog larger than the work area starts at its
    // left or top edge, since the maximum is applied last.
    int x = (over.left + over.right - width) / 2;
    int y = (over.top + over.bottom - height) / 2;
    // Inside the work area, the top-left corner first.
    x = std::max(std::min(x, int(info.rcWork.right) - width), int(info.rcWork.left));
    y = std::max(std::min(y, int(info.rcWork.bottom) - height), int(info.rcWork.top));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                    MessageIcon icon) {
    MessageBoxW(IsWindow(owner) ? owner : nullptr, Widen(text).c_str(), Widen(caption).c_str(),
                MB_OK | IconStyle(icon));
}

Win32DialogWindow::Win32DialogWindow(ui::Dialog& dialog, HWND owner)
    : m_dialog(dialog), m_owner(owner) {}

Win32DialogWindow::~Win32DialogWindow() = default;

int Win32DialogWindow::RunModal() {
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_dialog.Template().resourceId),
                        m_owner, DialogProc, reinterpret_cast<LPARAM>(this));
    return int(result);
}

INT_PTR CALLBACK Win32DialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32DialogWindow*>(lParam);
        // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no pointer here and are
        // left to the dialog manager.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
        return self->InitDialog();
    }
    auto* self = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

BOOL Win32DialogWindow::InitDialog() {
    LayOutAtScale(m_window, m_dialog.Template());
    for (const ui::TemplateControl& control : m_dialog.Template().controls) {
        if (!IsProgressControl(control.kind)) continue;
        if (const HWND item = GetDlgItem(m_window, control.id)) {
            const bool border = control.kind == ui::ControlKind::ProgressBarBordered;
            m_bars[control.id] = std::make_unique<Win32ProgressBar>(item, border);
        }
    }
    OnCreated();
    m_dialog.Attach(this);
    const bool defaultFocus = m_dialog.OnInitDialog();
    // Created at the template's 0, 0, which the initialisation leaves: centred as it is shown.
    CentreWindow(m_window, m_owner);
    return defaultFocus ? TRUE : FALSE;
}

INT_PTR Win32DialogWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (OnMessage(message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_CTLCOLORSTATIC: {
            // A label of a colour of its own, on the dialog's background; the others as the
            // dialog manager paints them.
            const auto found = m_textColours.find(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            if (found == m_textColours.end()) return FALSE;
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, found->second);
            SetBkColor(dc, GetSysColor(COLOR_3DFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
        }
        case WM_COMMAND:
            // Buttons, Enter (IDOK) and Escape (IDCANCEL); the lists' notifications are not
            // commands.
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            m_dialog.OnCommand(LOWORD(wParam));
            KeepKeyboardFocus();
            return TRUE;
        case WM_CLOSE:
            // The close box (and Alt+F4): the logic's, which may ask first; Escape and the
            // Cancel button come as the command IDCANCEL.
            m_dialog.OnClose();
            return TRUE;
        case WM_SYSCOMMAND:
            if (!m_dialog.OnSysCommand(int(wParam), lParam)) return FALSE;
            SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_DESTROY:
            Destroy();
            return FALSE;
        default:
            return FALSE;
    }
}

bool Win32DialogWindow::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) {
    return false;
}

void Win32DialogWindow::Destroy() {
    // The logic lets go first, while the bars it may be bound to still exist; only then are they
    // destroyed. Clearing the window's pointer comes last, so that later messages such as
    // WM_NCDESTROY no longer reach this object.
    m_dialog.Attach(nullptr);
    m_bars.clear();
    OnDestroyed();
    SetWindowLongPtrW(m_window, DWLP_USER, 0);
}

// A command can leave the focus nowhere: the press of the hidden burn-file button focuses it,
// and its command disables it. Enter and Escape then reach the dialog itself again.
void Win32DialogWindow::KeepKeyboardFocus() {
    if (!IsWindow(m_window) || GetActiveWindow() != m_window) return;
    const HWND focus = GetFocus();
    if (focus == nullptr ||
        (IsChild(m_window, focus) && (!IsWindowVisible(focus) || !IsWindowEnabled(focus)))) {
        SetFocus(m_window);
    }
}

HWND Win32DialogWindow::Item(int id) const {
    // Static texts can share one id, and it can read back as 0xFFFF when held in 16 bits, so the
    // children are walked and both forms accepted.
    if (id != kIdcStatic) return GetDlgItem(m_window, id);
    for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == kIdcStatic || GetDlgCtrlID(child) == 0xFFFF) return child;
    }
    return nullptr;
}

void Win32DialogWindow::ShowItem(int id, bool show) {
    if (const HWND item = Item(id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void Win32DialogWindow::MoveItem(int id, const ui::Rect& rect) {
    const HWND item = Item(id);
    if (item == nullptr) return;
    const RECT r =
        ScaledRect(m_window, {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
    MoveWindow(item, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void Win32DialogWindow::SetItemColour(int id, const ui::Colour& colour) {
    m_textColours[id] = RGB(colour.red, colour.green, colour.blue);
    if (const HWND item = Item(id)) InvalidateRect(item, nullptr, TRUE);
}

void Win32DialogWindow::SetItemText(int id, const std::string& text) {
    if (const HWND item = Item(id)) SetWindowTextW(item, Widen(text).c_str());
}

std::string Win32DialogWindow::GetItemText(int id) {
    const HWND item = Item(id);
    if (item == nullptr) return {};
    // One place more than the length, for the NUL that GetWindowTextW writes. Its return value
    // leaves the NUL out, so "abc" is read into 4 characters and cut to 3. The reported length may
    // exceed the real one, and the resize corrects that as well.
    std::wstring text(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(item, text.data(), int(text.size()))));
    return Narrow(text);
}

void Win32DialogWindow::EnableItem(int id, bool enable) {
    if (const HWND item = Item(id)) EnableWindow(item, enable ? TRUE : FALSE);
}

void Win32DialogWindow::FillList(int id, const std::vector<std::string>& items) {
    const HWND list = Item(id);
    if (list == nullptr) return;
    // Emptied first, so a repeated call replaces the entries. The widened text is a temporary, but
    // it lives until SendMessageW has returned.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    }
}

void Win32DialogWindow::SetListSelection(int id, int index) {
    // An index of -1 clears the selection.
    if (const HWND list = Item(id)) SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
}

int Win32DialogWindow::GetListSelection(int id) {
    const HWND list = Item(id);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected; callers cannot tell that
    // from a missing list.
    return list != nullptr ? int(SendMessageW(list, CB_GETCURSEL, 0, 0)) : -1;
}

ui::BarView* Win32DialogWindow::Bar(int id) {
    // Searched with find, since indexing would insert an empty entry for an unknown id. The window
    // keeps ownership: the pointer is valid only until Destroy clears the map.
    const auto found = m_bars.find(id);
    return found != m_bars.end() ? found->second.get() : nullptr;
}

void Win32DialogWindow::SetTitle(const std::string& title) {
    SetWindowTextW(m_window, Widen(title).c_str());
}

void Win32DialogWindow::SetOuterSize(int width, int height) {
    SetWindowPos(m_window, nullptr, 0, 0, Scaled(m_window, width), Scaled(m_window, height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32DialogWindow::SetAppIcon() {
    // The window does not take ownership of an icon, so the handles cached by AppIcon can be
    // shared between dialogs.
    SendMessageW(m_window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(AppIcon(MetricFor(m_window, SM_CXICON))));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(AppIcon(MetricFor(m_window, SM_CXSMICON))));
}

void Win32DialogWindow::AppendAboutEntry(int commandId, const std::string& text) {
    // FALSE asks for this window's own copy of the system menu, which can be changed without
    // affecting other windows. Choosing the entry arrives as WM_SYSCOMMAND. Each call appends
    // another separator and entry.
    const HMENU menu = GetSystemMenu(m_window, FALSE);
    if (menu == nullptr) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, UINT_PTR(commandId), Widen(text).c_str());
}

void Win32DialogWindow::ShowStandardBox(const std::string& text) {
    ShowMessageBox(m_window, text, platform::ApplicationName(), MessageIcon::Warning);
}

void Win32DialogWindow::ShowCaptionedBox(const std::string& text, const std::string& caption,
                                         MessageIcon icon) {
    ShowMessageBox(m_window, text, caption, icon);
}

namespace {

// The question box that AskQuestion shows on this thread, as it is first activated.
thread_local HWND t_questionBox = nullptr;
thread_local HHOOK t_questionHook = nullptr;

LRESULT CALLBACK NoteQuestionBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && t_questionBox == nullptr) {
        t_questionBox = reinterpret_cast<HWND>(wParam);
    }
    return CallNextHookEx(t_questionHook, code, wParam, lParam);
}

}  // namespace

bool Win32DialogWindow::AskQuestion(const std::string& text) {
    t_questionBox = nullptr;
    t_questionHook = SetWindowsHookExW(WH_CBT, NoteQuestionBox, nullptr, GetCurrentThreadId());
    const int answer =
        MessageBoxW(m_window, Widen(text).c_str(), Widen(platform::ApplicationName()).c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (t_questionHook != nullptr) UnhookWindowsHookEx(t_questionHook);
    t_questionHook = nullptr;
    t_questionBox = nullptr;
    return answer == IDYES;
}

// The box is hidden at once; its loop ends once the calls made inside it have returned.
void Win32DialogWindow::CloseQuestion() {
    if (t_questionBox != nullptr && IsWindow(t_questionBox)) ::EndDialog(t_questionBox, IDNO);
}

std::optional<std::string> Win32DialogWindow::ChooseFileToOpen() {
    // The buffer also carries the initial file name in; filled with zeros, it names none.
    std::wstring path(kPathBufferSize, L'\0');
    OPENFILENAMEW choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = m_window;
    choice.lpstrFile = path.data();
    choice.nMaxFile = kPathBufferSize;
    choice.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING;
    // False when the user cancels and also when the call fails; both come back as no choice.
    if (!GetOpenFileNameW(&choice)) return std::nullopt;
    // Read as a C string, so the conversion stops at the first NUL and not at the end of the whole
    // buffer.
    return Narrow(path.c_str());
}

std::optional<std::string> Win32DialogWindow::ChooseFolder() {
    return win32ui::ChooseFolder(m_window, "选择文件夹", "");
}

int Win32DialogWindow::RunVersionDialog(CVersionDlg& dialog) {
    // The nested window lives on the stack, which suffices because RunModal returns only after the
    // run is over. This window is its owner and stays disabled meanwhile.
    Win32DialogWindow window(dialog, m_window);
    return window.RunModal();
}

int Win32DialogWindow::RunAboutDialog(CAboutDlg& dialog) {
    Win32DialogWindow window(dialog, m_window);
    return window.RunModal();
}

// The global function only marks the dialog as ended; the window is destroyed after the current
// message has been handled, so the calling logic can still finish. Without the leading colons this
// would call itself.
void Win32DialogWindow::EndDialog(int result) {
    ::EndDialog(m_window, result);
}

}  // namespace win32ui
