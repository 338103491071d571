#pragma once
// The screen of the window tests as the X server shows it, and the keyboard: a test under Wine
// asks screenhost.py (the window fixture) to grab a part of the screen or to press keys on a
// window, as a person at the screen would see and type.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win32_tests {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The system colour `index` (COLOR_HIGHLIGHT, ...) as the screen shows it.
Rgb SystemColour(int index);

class ScreenImage {
  public:
    ScreenImage(int width, int height, std::vector<uint8_t> rgb);
    // A binary PPM (P6, 8 bits per channel); nothing when it is not one.
    static std::optional<ScreenImage> FromPpm(const std::string& ppm);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb At(int x, int y) const;
    // Whether any pixel of the column x, rows top to bottom - 1, has this colour.
    bool ColumnHas(int x, int top, int bottom, Rgb colour) const;
    bool SameAs(const ScreenImage& other) const;
    // For a look at a failing test: written as PPM.
    bool Save(const std::string& path) const;

  private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_rgb;
};

class ScreenHost {
  public:
    // The one connection of the process, made on first use; null (with a test failure) when
    // screenhost.py does not run.
    static ScreenHost* Get();

    // A rectangle of the screen, in screen coordinates.
    std::optional<ScreenImage> Grab(const RECT& screen);
    // The whole window, frame included, or the client area of a control.
    std::optional<ScreenImage> GrabWindow(HWND window);
    std::optional<ScreenImage> GrabClient(HWND control);
    // The client area once the screen shows it the same in three grabs in a row: Wine copies a
    // window's paint to the X server a moment after the paint.
    std::optional<ScreenImage> GrabSettled(HWND control);
    // Focuses the top-level window of `window` and presses the keys in turn (xdotool names:
    // "Return", "Escape", "alt+F4", "space", "Tab").
    bool Press(HWND window, const std::vector<std::string>& keys);
    // A left click at a point of the screen, or in the middle of a control.
    bool Click(POINT screen);
    bool ClickOn(HWND control);

  private:
    explicit ScreenHost(uintptr_t socket) : m_socket(socket) {}
    std::string Request(const std::string& line, std::string* payload);

    uintptr_t m_socket;
    POINT m_lastClick{};
    ULONGLONG m_lastClickTick = 0;
};

}  // namespace win32_tests
