// Before windows.h (which ScreenHost.h brings), which would bring the old winsock.
// clang-format off
#include "LoopbackHelper.h"
// clang-format on

#include "ScreenHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace win32_tests {
namespace {

// Loops because recv may hand over fewer bytes than asked for. A closed connection (0) and an
// error (negative) both end it with false.
bool ReceiveExactly(SOCKET s, char* data, size_t size) {
    while (size > 0) {
        const int n = recv(s, data, int(size), 0);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Wine gives each top-level window an X window of its own and names it in this property.
unsigned long XWindowOf(HWND window) {
    // A control is traced up to its top-level window, which carries the property; without the
    // property the result is 0.
    const HWND top = GetAncestor(window, GA_ROOT);
    return static_cast<unsigned long>(
        reinterpret_cast<uintptr_t>(GetPropW(top, L"__wine_x11_whole_window")));
}

}  // namespace

Rgb SystemColour(int index) {
    const COLORREF colour = GetSysColor(index);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

ScreenImage::ScreenImage(int width, int height, std::vector<uint8_t> rgb)
    : m_width(width), m_height(height), m_rgb(std::move(rgb)) {}

std::optional<ScreenImage> ScreenImage::FromPpm(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // A number that cannot be read leaves a zero behind, so a broken header is turned away here
    // too.
    if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return std::nullopt;
    in.get();  // the one white space before the pixels
    const size_t offset = size_t(in.tellg());
    // Three bytes per pixel: 398 by 20 pixels take 23880 bytes. Bytes after the last pixel are
    // ignored.
    const size_t size = size_t(width) * size_t(height) * 3;
    if (ppm.size() < offset + size) return std::nullopt;
    return ScreenImage(
        width, height,
        std::vector<uint8_t>(ppm.begin() + long(offset), ppm.begin() + long(offset + size)));
}

Rgb ScreenImage::At(int x, int y) const {
    // A point outside the image reads as black, the default Rgb.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
    // Rows lie one after the other from the top: at width 398, pixel (2, 1) starts at byte (398 +
    // 2) * 3 = 1200.
    const size_t i = (size_t(y) * size_t(m_width) + size_t(x)) * 3;
    return {m_rgb[i], m_rgb[i + 1], m_rgb[i + 2]};
}

bool ScreenImage::ColumnHas(int x, int top, int bottom, Rgb colour) const {
    for (int y = top; y < bottom; ++y) {
        if (At(x, y) == colour) return true;
    }
    return false;
}

bool ScreenImage::SameAs(const ScreenImage& other) const {
    // The sizes count as well, since a 2 by 3 and a 3 by 2 image can hold equal bytes.
    return m_width == other.m_width && m_height == other.m_height && m_rgb == other.m_rgb;
}

bool ScreenImage::Save(const std::string& path) const {
    // Text mode would write a pixel byte of 10 as two bytes on Windows and shift all that follows.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << m_width << ' ' << m_height << "\n255\n";
    out.write(reinterpret_cast<const char*>(m_rgb.data()), std::streamsize(m_rgb.size()));
    return bool(out);
}

ScreenHost* ScreenHost::Get() {
    static std::mutex mutex;
    static ScreenHost* host = nullptr;
    // Held while connecting, so that two first calls at once cannot make two connections. A failed
    // attempt is not remembered: the next call tries again.
    std::lock_guard<std::mutex> lock(mutex);
    if (host != nullptr) return host;
    const SOCKET s = wine_tests::ConnectToHelper("DLV_SCREENHOST_PORT_FILE", "screenhost.py");
    if (s == INVALID_SOCKET) return nullptr;
    host = new ScreenHost(s);  // lives as long as the process
    return host;
}

std::string ScreenHost::Request(const std::string& line, std::string* payload) {
    const SOCKET s = m_socket;
    const std::string request = line + "\n";
    if (send(s, request.data(), int(request.size()), 0) != int(request.size())) {
        return "error cannot send";
    }
    std::string answer = wine_tests::ReceiveLine(s, 4096);
    // After "ok 1200" come 1200 raw bytes. They must be taken off the socket now, or the next
    // request would read them as its answer.
    if (payload != nullptr && answer.rfind("ok ", 0) == 0) {
        payload->resize(std::strtoul(answer.c_str() + 3, nullptr, 10));
        if (!ReceiveExactly(s, payload->data(), payload->size())) return "error short payload";
    }
    return answer;
}

std::optional<ScreenImage> ScreenHost::Grab(const RECT& r) {
    char line[96];
    // The helper is sent a size, not the far corner: {10, 20, 408, 40} becomes "grab 10 20 398
    // 20".
    std::snprintf(line, sizeof line, "grab %ld %ld %ld %ld", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    std::string ppm;
    const std::string answer = Request(line, &ppm);
    if (answer.rfind("ok", 0) != 0) {
        ADD_FAILURE() << "screenhost.py: " << answer;
        return std::nullopt;
    }
    return ScreenImage::FromPpm(ppm);
}

std::optional<ScreenImage> ScreenHost::GrabWindow(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return Grab(r);
}

std::optional<ScreenImage> ScreenHost::GrabClient(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    // Converts the rectangle as two points from client to screen coordinates; unconverted, it
    // would start at the screen's own corner.
    MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return Grab(r);
}

std::optional<ScreenImage> ScreenHost::GrabSettled(HWND control) {
    constexpr int kSameInARow = 3, kMostGrabs = 60;
    constexpr DWORD kBetweenMs = 20;
    // Has a pending paint done before the first grab, so that the old picture is less likely to
    // pass as settled.
    UpdateWindow(control);
    std::optional<ScreenImage> last = GrabClient(control);
    // Grabs A, B, B, B count 1, 1, 2, 3 and end the loop. A picture that keeps changing ends it
    // after 60 grabs, at least 59 * 20 = 1180 ms, and the last one is returned all the same.
    for (int same = 1, grabs = 1; last && same < kSameInARow && grabs < kMostGrabs; ++grabs) {
        Sleep(kBetweenMs);
        std::optional<ScreenImage> next = GrabClient(control);
        if (!next) return next;
        same = next->SameAs(*last) ? same + 1 : 1;
        last = std::move(next);
    }
    return last;
}

bool ScreenHost::Press(HWND window, const std::vector<std::string>& keys) {
    // Spaces separate the words of the request, so a key name must not contain one; a chord such
    // as "alt+F4" is a single word.
    std::string line = "key " + std::to_string(XWindowOf(window));
    for (const std::string& key : keys) line += " " + key;
    const std::string answer = Request(line, nullptr);
    if (answer != "ok") ADD_FAILURE() << "screenhost.py: " << answer;
    return answer == "ok";
}

bool ScreenHost::Click(POINT screen) {
    // A second click at the same place within the double-click time would be a double click,
    // which is no click on a close box.
    const ULONGLONG sinceLast = GetTickCount64() - m_lastClickTick;
    // A tick of 0 means that there was no click yet.
    if (m_lastClickTick != 0 && sinceLast <= GetDoubleClickTime() &&
        std::abs(screen.x - m_lastClick.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
        std::abs(screen.y - m_lastClick.y) <= GetSystemMetrics(SM_CYDOUBLECLK)) {
        // Waits out the rest of the double-click time and 50 ms more: 200 ms into a time of 500
        // ms, that is 350 ms.
        Sleep(DWORD(GetDoubleClickTime() - sinceLast + 50));
    }
    m_lastClick = screen;
    m_lastClickTick = GetTickCount64();
    const std::string answer =
        Request("click " + std::to_string(screen.x) + " " + std::to_string(screen.y), nullptr);
    if (answer != "ok") ADD_FAILURE() << "screenhost.py: " << answer;
    return answer == "ok";
}

bool ScreenHost::ClickOn(HWND control) {
    RECT r{};
    // Already in screen coordinates, as Click expects: {100, 50, 180, 74} is clicked at (140, 62).
    GetWindowRect(control, &r);
    return Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

}  // namespace win32_tests
