#include "win32/DisplayScale.h"

#include "platform/win32/WideText.h"

namespace win32ui {
namespace {

constexpr UINT kBaseDpi = 96;

// Windows 10 (1607) and later; found at run time so that the program starts on Windows 7.
template <typename Function>
Function User32Function(const char* name) {
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

UINT SystemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : kBaseDpi;
}

}  // namespace

UINT DpiOf(HWND window) {
    // Static, so the lookup happens once and a null result is remembered too.
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
    }
    return SystemDpi();
}

int Scaled(HWND window, int pixelsAt96) {
    // MulDiv rounds to the nearest integer and uses a 64-bit intermediate: 3 pixels at 144 dots
    // per inch are 4.5, which gives 5.
    return MulDiv(pixelsAt96, int(DpiOf(window)), int(kBaseDpi));
}

RECT ScaledRect(HWND window, const RECT& r) {
    return {Scaled(window, r.left), Scaled(window, r.top), Scaled(window, r.right),
            Scaled(window, r.bottom)};
}

SIZE BaseUnitsAt96(const ui::DialogTemplate& dialog) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT font = CreateFontW(-MulDiv(dialog.fontPoints, int(kBaseDpi), 72), 0, 0, 0,
                                   FW_NORMAL, FALSE, FALSE, FALSE, dialog.fontCharset, 0, 0, 0, 0,
                                   platform::win32::Widen(dialog.fontFamily).c_str());
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE alphabet{};
    GetTextExtentPoint32W(dc, kAlphabet, 52, &alphabet);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // The average over the 52 letters, rounded, as the dialog manager takes it.
    return {(alphabet.cx / 26 + 1) / 2, metrics.tmHeight};
}

RECT UnitsAt96(const ui::UnitRect& u, SIZE base) {
    // The corner and the size each rounded on their own, as the dialog manager does.
    const int x = MulDiv(u.x, base.cx, 4), y = MulDiv(u.y, base.cy, 8);
    return {x, y, x + MulDiv(u.width, base.cx, 4), y + MulDiv(u.height, base.cy, 8)};
}

void LayOutAtScale(HWND dialog, const ui::DialogTemplate& templ) {
    const SIZE base = BaseUnitsAt96(templ);
    // The dialog manager makes the controls in the template's order, each behind the others.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ui::TemplateControl& control : templ.controls) {
        if (child == nullptr) break;
        const RECT r = ScaledRect(dialog, UnitsAt96(control.rect, base));
        // An icon keeps the size of its icon.
        const UINT keepSize = control.kind == ui::ControlKind::StaticIcon ? SWP_NOSIZE : 0;
        SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | keepSize);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    const RECT client = ScaledRect(dialog, UnitsAt96({0, 0, templ.width, templ.height}, base));
    static const auto forDpi =
        User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT outer = client;
    const DWORD style = DWORD(GetWindowLongPtrW(dialog, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    if (forDpi != nullptr) {
        forDpi(&outer, style, FALSE, exStyle, DpiOf(dialog));
    } else {
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    }
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MetricFor(HWND window, int index) {
    static const auto forDpi =
        User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    return forDpi != nullptr ? forDpi(index, DpiOf(window)) : GetSystemMetrics(index);
}

}  // namespace win32ui
