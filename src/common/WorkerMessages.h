#pragma once
// Messages that the download worker and the image transfer post to the main window.

#include <cstdint>

// Windows' WM_USER, the first number a program may give its own messages; the name WM_USER
// itself is a macro of <windows.h>.
inline constexpr uint32_t kWmUser = 1024;
inline constexpr uint32_t WM_DL_PROGRESS = kWmUser + 500;      // wParam percentage, lParam slot
inline constexpr uint32_t WM_DL_OPEN_FAILED = kWmUser + 501;   // wParam slot
inline constexpr uint32_t WM_DL_CONNECTED = kWmUser + 502;     // wParam slot
inline constexpr uint32_t WM_DL_LINK_ERROR = kWmUser + 503;    // wParam slot
inline constexpr uint32_t WM_DL_DEVICE_ERROR = kWmUser + 506;  // wParam reply code, lParam slot
// Not a worker's: the serial backend has a hint for the user waiting (ui/OpenHintBox.h).
inline constexpr uint32_t WM_DL_PORT_HINT = kWmUser + 507;

// The message's name for the trace output ("WM_DL_PROGRESS"), or its number.
const char* WorkerMessageName(uint32_t message);
