#pragma once
// The three dialog templates of the program (main window 102, about box 100, date question
// 129) as data, the one source of them: the Qt window builds its controls from them, and the
// Windows build gets its resource script from them (ResourceScript.h).

#include <cstdint>
#include <span>

// The dialog manager's command ids and the id of controls that nobody addresses.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdcStatic = -1;

// Resource ids.
inline constexpr int kIddAboutBox = 100;
inline constexpr int kIdsAboutBox = 101;
inline constexpr int kIddDownLoadVarroDialog = 102;
inline constexpr int kIdrMainFrame = 128;
inline constexpr int kIddVersionDialog = 129;

// Controls of template 102 that only the window knows.
inline constexpr int IDC_DETECT = 1037;  // "打开download检测", hidden

// Controls of template 129.
inline constexpr int IDC_VERSION_DATE = 1003;
inline constexpr int IDC_VERSION_QUESTION = 1005;

// String 101: the about entry of the window's menu.
inline constexpr char kAboutMenuText[] = "关于 DownLoad_Varro(&A)...";

namespace ui {

enum class ControlKind {
    PushButton,
    DefPushButton,
    GroupBox,
    StaticLeft,          // wraps words, top-aligned
    StaticLeftNoPrefix,  // the same, with ampersands shown as they are
    StaticCentre,        // centred, wraps words
    StaticLeftNoWrap,    // one line, vertically centred
    StaticSunken,        // left-aligned with a sunken edge
    StaticIcon,          // icon resource 128
    DropDownList,
    ProgressBar,
    ProgressBarBordered,  // with a one-pixel border
};

// A rectangle in dialog units.
struct UnitRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct TemplateControl {
    int id = kIdcStatic;
    ControlKind kind = ControlKind::StaticLeft;
    const char* text = "";
    UnitRect rect;
    const char* items[2] = {nullptr, nullptr};  // a drop-down list's initial items
};

struct DialogTemplate {
    int resourceId = 0;
    int width = 0, height = 0;  // dialog units
    const char* fontFamily = "";
    int fontPoints = 0;
    uint8_t fontCharset = 0;  // the Windows character set the font is asked for in
    const char* caption = "";
    bool minimizeBox = false;
    bool appWindow = false;  // a taskbar button of its own
    std::span<const TemplateControl> controls;
};

const DialogTemplate& MainDialogTemplate();     // 102
const DialogTemplate& AboutDialogTemplate();    // 100
const DialogTemplate& VersionDialogTemplate();  // 129

// The slot columns of template 102: one row per slot, slot 1 first.
inline constexpr int kSlotRowY[8] = {155, 177, 201, 225, 248, 275, 301, 325};

}  // namespace ui
