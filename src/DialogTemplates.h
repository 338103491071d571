#pragma once
// The three dialog templates of the program (main window 102, about box 100, date question
// 129) as data: the window builds its controls from them; resource/DownLoad_Varro.rc holds
// the same templates for the Windows build.

#include <span>

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_DOWNLOAD_VARRO_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_VERSION_DIALOG = 129;

// Controls of template 102 that only the window knows.
inline constexpr int IDC_DETECT = 1037;  // "打开download检测", hidden

// Controls of template 129.
inline constexpr int IDC_VERSION_DATE = 1003;
inline constexpr int IDC_VERSION_QUESTION = 1005;

// String 101: the about entry of the window's menu.
inline constexpr char kAboutMenuText[] = "关于 DownLoad_Varro(&A)...";

enum class ControlKind {
    PushButton,
    DefPushButton,
    GroupBox,
    StaticLeft,        // wraps words, top-aligned
    StaticCentre,      // centred, wraps words
    StaticLeftNoWrap,  // one line, vertically centred
    StaticSunken,      // left-aligned with a sunken edge
    StaticIcon,        // icon resource 128
    DropDownList,
    ProgressBar,
    ProgressBarBordered,  // with a one-pixel border
};

// A rectangle in dialog units.
struct UnitRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct TemplateControl {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::StaticLeft;
    const char* text = "";
    UnitRect rect;
    const char* items[2] = {nullptr, nullptr};  // a drop-down list's initialisation data
};

struct DialogTemplate {
    int width = 0, height = 0;  // dialog units
    const char* fontFamily = "";
    int fontPoints = 0;
    const char* caption = "";
    std::span<const TemplateControl> controls;
};

const DialogTemplate& MainDialogTemplate();     // 102
const DialogTemplate& AboutDialogTemplate();    // 100
const DialogTemplate& VersionDialogTemplate();  // 129

// The slot columns of template 102: one row per slot, slot 1 first.
inline constexpr int kSlotRowY[8] = {155, 177, 201, 225, 248, 275, 301, 325};
