#pragma once
// Control ids of the main window that other threads address.

inline constexpr int IDC_BURN_FILE = 1000;       // hidden burn-file button
inline constexpr int IDC_PROGRESS_ALL = 1001;    // hidden bar
inline constexpr int IDC_PATH_EDIT = 1009;       // hidden image path text
inline constexpr int IDC_STATUS_LINE = 1010;     // hidden status line
inline constexpr int IDC_PATH_LABEL = 1011;      // image path label
inline constexpr int IDC_DOWNLOAD_MODE = 1012;   // hidden "UART"/"USB" list
inline constexpr int IDC_TOOL_VERSION = 1013;    // tool-version label
inline constexpr int IDC_MAIN_LABEL = 1038;      // each step of the upgrade
inline constexpr int IDC_PROGRESS_SLOT0 = 1039;  // visible bar; slots 1 to 7 on 1040 to 1046
inline constexpr int IDC_CHIP_VENDOR = 1047;     // hidden "SAMSUNG"/"HYNIX" list
inline constexpr int IDC_HW_VERSION = 1048;      // hardware-version label
