/*
 * Finds the dots per inch that apply to a window and converts lengths and system metrics to them.
 * DpiOf is the common source: Scaled and MetricFor both go through it, and it falls back to the
 * screen's value when the per-window function is absent, fails or gets no window.
 */
#include "win32/DisplayScale.h"

namespace win32ui {
namespace {

constexpr UINT kBaseDpi = 96;

// Windows 10 (1607) and later; found at run time so that the program starts on Windows 7.
template <typename Function>
Function User32Function(const char* name) {
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<Function>(
                                   reinterpret_cast<void*>(GetProcAddress(user32, name)))
                             : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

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

int MetricFor(HWND window, int index) {
    static const auto forDpi =
        User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    return forDpi != nullptr ? forDpi(index, DpiOf(window)) : GetSystemMetrics(index);
}

}  // namespace win32ui
