#include "win32/PathLabel.h"

#include <commctrl.h>

#include <string>

namespace win32ui {
namespace {

constexpr UINT_PTR kSubclassId = 1;

std::wstring TextOf(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

void SetTipText(HWND tip, HWND label) {
    std::wstring text = TextOf(label);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetParent(label);
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Each new text of the label becomes the tip's.
LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR tip) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(label, LabelProc, kSubclassId);
        DestroyWindow(reinterpret_cast<HWND>(tip));
        return DefSubclassProc(label, message, wParam, lParam);
    }
    const LRESULT result = DefSubclassProc(label, message, wParam, lParam);
    if (message == WM_SETTEXT) SetTipText(reinterpret_cast<HWND>(tip), label);
    return result;
}

}  // namespace

void MakePathLabel(HWND label) {
    if (label == nullptr) return;
    // The static control draws it with DT_PATH_ELLIPSIS; SS_NOTIFY lets the mouse reach it,
    // for the tip.
    const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
    SetWindowLongPtrW(label, GWL_STYLE, style | SS_PATHELLIPSIS | SS_NOTIFY);
    InvalidateRect(label, nullptr, TRUE);

    const INITCOMMONCONTROLSEX tips{sizeof tips, ICC_TAB_CLASSES};
    InitCommonControlsEx(&tips);
    const HWND dialog = GetParent(label);
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    if (tip == nullptr) return;
    std::wstring text = TextOf(label);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A long path in one line, as wide as the screen allows.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
    SetWindowSubclass(label, LabelProc, kSubclassId, reinterpret_cast<DWORD_PTR>(tip));
}

}  // namespace win32ui
