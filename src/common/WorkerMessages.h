#pragma once
// Messages that the download worker and the image transfer post to the main window.

#include <cstdint>

inline constexpr uint32_t WM_USER = 1024;
inline constexpr uint32_t WM_DL_PROGRESS = WM_USER + 500;      // wParam percentage, lParam slot
inline constexpr uint32_t WM_DL_OPEN_FAILED = WM_USER + 501;   // wParam slot
inline constexpr uint32_t WM_DL_CONNECTED = WM_USER + 502;     // wParam slot
inline constexpr uint32_t WM_DL_LINK_ERROR = WM_USER + 503;    // wParam slot
inline constexpr uint32_t WM_DL_DEVICE_ERROR = WM_USER + 506;  // wParam reply code, lParam slot

// The message's name for the trace output ("WM_DL_PROGRESS"), or its number.
const char* WorkerMessageName(uint32_t message);
