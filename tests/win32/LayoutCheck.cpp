#include "LayoutCheck.h"

#include "TopWindows.h"
#include "platform/win32/WideText.h"

namespace win32_tests {
namespace {

using platform::win32::Widen;

struct Control {
    HWND window;
    std::wstring kind;  // the window class
    RECT place;         // in the dialog's client area
    LONG style;
};

std::wstring ClassOf(HWND window) {
    wchar_t kind[64] = {};
    GetClassNameW(window, kind, 64);
    CharLowerW(kind);
    return kind;
}

RECT PlaceIn(HWND window, HWND parent) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Name(const Control& control) {
    return "control " + std::to_string(GetDlgCtrlID(control.window)) + " \"" +
           WindowText(control.window) + "\"";
}

std::vector<Control> VisibleControls(HWND dialog) {
    std::vector<Control> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        controls.push_back({child, ClassOf(child), PlaceIn(child, dialog),
                            LONG(GetWindowLongPtrW(child, GWL_STYLE))});
    }
    return controls;
}

bool IsGroupBox(const Control& c) {
    return c.kind == L"button" && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The text's size in the control's font: wrapped at `width` when `wrap`, else on one line.
SIZE TextSize(HWND control, const std::wstring& text, int width, bool wrap, bool prefix) {
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, width, 0};
    const UINT format = DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE) |
                        (prefix ? 0 : DT_NOPREFIX) | DT_EXPANDTABS;
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

// The room a control gives its text, and how it lays it out.
struct TextRoom {
    bool hasText = false;
    int width = 0, height = 0;
    bool wrap = false;
    bool prefix = true;
    bool ellipsis = false;  // a text too wide loses some of itself to "..." on one line
};

TextRoom RoomFor(const Control& c) {
    TextRoom room;
    RECT client{};
    GetClientRect(c.window, &client);
    room.width = client.right;
    room.height = client.bottom;
    if (c.kind == L"static") {
        const LONG type = c.style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP &&
            type != SS_SIMPLE) {
            return room;  // icons, frames, pictures
        }
        room.hasText = true;
        room.ellipsis = (c.style & SS_ELLIPSISMASK) != 0;
        room.wrap = !room.ellipsis && (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        room.prefix = (c.style & SS_NOPREFIX) == 0;
        return room;
    }
    if (c.kind == L"button") {
        room.hasText = true;
        // A push button's frame and focus rectangle, a group box's line at each side.
        const int edge = GetSystemMetrics(SM_CXEDGE) * 3;
        room.width -= 2 * edge;
        room.wrap = (c.style & BS_MULTILINE) != 0;
    }
    return room;
}

void CheckText(const Control& c, std::vector<std::string>& faults) {
    const TextRoom room = RoomFor(c);
    if (!room.hasText) return;
    const std::wstring text = Widen(WindowText(c.window));
    if (text.empty()) return;
    const SIZE size = TextSize(c.window, text, room.width, room.wrap, room.prefix);
    if (size.cx > room.width && !room.ellipsis) {
        faults.push_back(Name(c) + " is " + std::to_string(size.cx) + " pixels wide in a room of " +
                         std::to_string(room.width));
    }
    // A group box's text sits on its top line: it needs no height inside.
    const bool groupBox = IsGroupBox(c);
    if (!groupBox && size.cy > room.height) {
        faults.push_back(Name(c) + " is " + std::to_string(size.cy) + " pixels high in a room of " +
                         std::to_string(room.height));
    }
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

void CheckOverlaps(const std::vector<Control>& controls, std::vector<std::string>& faults) {
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control &a = controls[i], &b = controls[j];
            if (!Overlap(a.place, b.place)) continue;
            if ((IsGroupBox(a) && Inside(b.place, a.place)) ||
                (IsGroupBox(b) && Inside(a.place, b.place))) {
                continue;
            }
            faults.push_back(Name(a) + " overlaps " + Name(b));
        }
    }
}

void CheckInsideWindow(HWND dialog, const std::vector<Control>& controls,
                       std::vector<std::string>& faults) {
    RECT client{};
    GetClientRect(dialog, &client);
    for (const Control& c : controls) {
        if (!Inside(c.place, client)) faults.push_back(Name(c) + " reaches out of the window");
    }
}

// The caption's text in the caption's font, beside the icon and the frame's buttons.
void CheckTitle(HWND dialog, std::vector<std::string>& faults) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    const HDC dc = GetDC(dialog);
    const HGDIOBJ old = SelectObject(dc, font);
    const std::wstring title = Widen(WindowText(dialog));
    SIZE size{};
    GetTextExtentPoint32W(dc, title.c_str(), int(title.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    DeleteObject(font);
    RECT outer{};
    GetWindowRect(dialog, &outer);
    const int buttons = 3 * metrics.iCaptionWidth + GetSystemMetrics(SM_CXSMICON);
    const int room = (outer.right - outer.left) - buttons - 4 * GetSystemMetrics(SM_CXFRAME);
    if (size.cx > room) {
        faults.push_back("the title \"" + WindowText(dialog) + "\" is " + std::to_string(size.cx) +
                         " pixels wide in a caption of " + std::to_string(room));
    }
}

}  // namespace

std::vector<std::string> TextFaults(HWND dialog) {
    std::vector<std::string> faults;
    for (const Control& c : VisibleControls(dialog)) CheckText(c, faults);
    CheckTitle(dialog, faults);
    return faults;
}

std::vector<std::string> PlacementFaults(HWND dialog) {
    std::vector<std::string> faults;
    const std::vector<Control> controls = VisibleControls(dialog);
    CheckOverlaps(controls, faults);
    CheckInsideWindow(dialog, controls, faults);
    return faults;
}

bool FitsScreen(HWND window, int width, int height) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return outer.right - outer.left <= width && outer.bottom - outer.top <= height;
}

}  // namespace win32_tests
