/*
 * Takes over an existing progress control by subclassing it and paints it from the numbers,
 * colours and text of a bound bar object. Messages enter through SubclassProc and go on to Handle,
 * which paints, answers caption requests and tells the bar about size and text changes; the rest
 * goes to the control's own procedure. Until Bind supplies a bar, the control keeps its usual
 * behaviour apart from its frame. The link ends with the control's destruction or this object's,
 * whichever comes first, and a null m_control marks it as ended.
 */
#include "win32/Win32ProgressBar.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/win32/WideText.h"
#include "ui/TextProgressCtrl.h"

namespace win32ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x4250;  // "BP"

COLORREF ToColorRef(ui::Colour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

ui::Colour SystemColour(int index) {
    const COLORREF colour = GetSysColor(index);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

void FillSolid(HDC dc, const RECT& area, ui::Colour colour) {
    // One of the two parts is empty when the bar stands at either end, so this is an ordinary
    // case.
    if (area.right <= area.left || area.bottom <= area.top) return;
    const HBRUSH brush = CreateSolidBrush(ToColorRef(colour));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// The text across the whole client area, centred on one line, drawn only inside `part`.
void DrawTextIn(HDC dc, const std::wstring& text, const RECT& client, const RECT& part,
                ui::Colour colour) {
    if (part.right <= part.left) return;
    // The clip must be undone before the next part is drawn: IntersectClipRect can just narrow the
    // region, and the two parts do not overlap, so the second text would vanish.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    SetTextColor(dc, ToColorRef(colour));
    // Laid out in the full client area and not in the part, so both passes put the letters at the
    // same pixels and the colour changes cleanly in the middle of a letter.
    RECT area = client;
    DrawTextW(dc, text.c_str(), int(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RestoreDC(dc, saved);
}

}  // namespace

Win32ProgressBar::Win32ProgressBar(HWND control, bool border) : m_control(control) {
    // The template's frame, whatever the common controls make of it (they trade WS_BORDER for
    // an edge of their own, or for none under a theme): a plain one-pixel border or none.
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & ~LONG_PTR(WS_BORDER);
    const LONG_PTR edges = WS_EX_STATICEDGE | WS_EX_CLIENTEDGE;
    SetWindowLongPtrW(control, GWL_STYLE, border ? style | WS_BORDER : style);
    SetWindowLongPtrW(control, GWL_EXSTYLE, GetWindowLongPtrW(control, GWL_EXSTYLE) & ~edges);
    // Installed before the SetWindowPos below, so the frame calculation that SWP_FRAMECHANGED
    // triggers already passes through Handle and follows the new style.
    SetWindowSubclass(m_control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    SetWindowPos(control, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

Win32ProgressBar::~Win32ProgressBar() {
    Release();
}

void Win32ProgressBar::Release() {
    // Makes a second call harmless: WM_NCDESTROY releases first, and the destructor calls this
    // again later.
    if (m_control == nullptr) return;
    RemoveWindowSubclass(m_control, SubclassProc, kSubclassId);
    m_control = nullptr;
}

bool Win32ProgressBar::IsAlive() const {
    return m_control != nullptr && IsWindow(m_control);
}

int Win32ProgressBar::ClientWidth() const {
    // Starts at zero, so a failed GetClientRect yields width 0. A client rectangle begins at 0,
    // which makes its right edge the width.
    RECT client{};
    GetClientRect(m_control, &client);
    return client.right;
}

void Win32ProgressBar::Invalidate() {
    if (IsAlive()) InvalidateRect(m_control, nullptr, TRUE);
}

ui::Colour Win32ProgressBar::HighlightColour() const {
    return SystemColour(COLOR_HIGHLIGHT);
}

ui::Colour Win32ProgressBar::WindowColour() const {
    return SystemColour(COLOR_WINDOW);
}

LRESULT CALLBACK Win32ProgressBar::SubclassProc(HWND control, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    auto* bar = reinterpret_cast<Win32ProgressBar*>(self);
    // The last message a window gets. The subclass has to come off here, or the window would go
    // with this object still attached. The parameter `control` is used afterwards because Release
    // has cleared m_control.
    if (message == WM_NCDESTROY) {
        bar->Release();
        return DefSubclassProc(control, message, wParam, lParam);
    }
    return bar->Handle(message, wParam, lParam);
}

LRESULT Win32ProgressBar::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame is the system's, not the themed control's.
    if (message == WM_NCCALCSIZE || message == WM_NCPAINT) {
        return DefWindowProcW(m_control, message, wParam, lParam);
    }
    if (m_bar == nullptr) return DefSubclassProc(m_control, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the paint covers the whole client area
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SIZE: {
            // The control handles the new size first, so the bar is told once that is done.
            const LRESULT result = DefSubclassProc(m_control, message, wParam, lParam);
            m_bar->OnSize();
            return result;
        }
        case WM_SETTEXT: {
            const LRESULT result = DefSubclassProc(m_control, message, wParam, lParam);
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            // WM_SETTEXT may carry a null pointer, which the bar receives as an empty string.
            m_bar->OnSetText(text != nullptr ? platform::win32::Narrow(text) : std::string());
            return result;
        }
        case WM_GETTEXT:
            return CopyCaption(wParam, lParam);
        case WM_GETTEXTLENGTH:
            // A null buffer makes CopyCaption return the full length without copying.
            return CopyCaption(0, 0);
        default:
            return DefSubclassProc(m_control, message, wParam, lParam);
    }
}

// The bar's caption, not the control's window text; `size` characters with the NUL.
LRESULT Win32ProgressBar::CopyCaption(WPARAM size, LPARAM buffer) const {
    std::string caption(4096, '\0');
    // OnGetText fills a 4096-byte buffer and returns the length, to which the string is then cut.
    // The count is in narrow bytes; the lengths reported below are in wide characters.
    caption.resize(size_t(m_bar->OnGetText(caption.data(), int(caption.size()))));
    const std::wstring wide = platform::win32::Widen(caption);
    if (buffer == 0) return LRESULT(wide.size());
    if (size == 0) return 0;
    // One place is kept for the NUL: size 5 with an 8-character caption copies 4 characters and
    // returns 4. The zero check above keeps the subtraction from wrapping.
    const size_t copied = std::min(wide.size(), size_t(size) - 1);
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    std::copy_n(wide.c_str(), copied, out);
    out[copied] = L'\0';
    return LRESULT(copied);
}

// Begun and ended even when nothing is drawn, so that the request does not come back.
void Win32ProgressBar::Paint() {
    PAINTSTRUCT paint{};
    const HDC screen = BeginPaint(m_control, &paint);
    RECT client{};
    GetClientRect(m_control, &client);
    RECT area{};
    // The clip box limits the work to what needs repainting; an empty one would ask for a bitmap
    // of no size.
    if (m_bar->RangeIsValid() && GetClipBox(screen, &area) != NULLREGION) {
        // One off-screen bitmap of the area to repaint, drawn in the bar's own coordinates.
        const int width = area.right - area.left, height = area.bottom - area.top;
        const HDC offscreen = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        const HGDIOBJ previous = SelectObject(offscreen, bitmap);
        // Maps the area's corner to the bitmap's first pixel. If the area starts at x = 30,
        // drawing at 30 lands in column 0, so Draw and BitBlt can both keep using client
        // coordinates.
        SetWindowOrgEx(offscreen, area.left, area.top, nullptr);
        Draw(offscreen, client);
        BitBlt(screen, area.left, area.top, width, height, offscreen, area.left, area.top,
               SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(offscreen, previous);
        DeleteObject(bitmap);
        DeleteDC(offscreen);
    }
    EndPaint(m_control, &paint);
}

void Win32ProgressBar::Draw(HDC dc, const RECT& client) const {
    const int clientWidth = client.right - client.left;
    // Keeps both parts inside the client area: for a width of 200, a computed fill of 250 becomes
    // 200, which leaves the empty part with no width, and a negative one becomes 0.
    const int filled = std::clamp(m_bar->FillWidthFor(clientWidth), 0, clientWidth);
    RECT fill = client, empty = client;
    fill.right = client.left + filled;
    empty.left = fill.right;
    FillSolid(dc, fill, m_bar->GetFillColor());
    FillSolid(dc, empty, m_bar->GetEmptyColor());
    if (!m_bar->GetTextVisible()) return;
    // The drawing context's default font: the bar selects none, not the dialog's either.
    const std::wstring text = platform::win32::Widen(m_bar->DisplayText());
    SetBkMode(dc, TRANSPARENT);
    DrawTextIn(dc, text, client, fill, m_bar->GetTextOnFillColor());
    DrawTextIn(dc, text, client, empty, m_bar->GetTextOnEmptyColor());
}

}  // namespace win32ui
