#pragma once
// The dialog templates of the programs (main window 102, about box 100, date question 129,
// station window 130) as data, the one source of them: the Qt window builds its controls from
// them, and the Windows build gets its resource script from them (ResourceScript.h).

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
inline constexpr int kIddStationDialog = 130;

// Controls of template 102 that only the window knows.
inline constexpr int IDC_DETECT = 1037;  // "打开download检测", hidden

// Controls of template 129.
inline constexpr int IDC_VERSION_DATE = 1003;
inline constexpr int IDC_VERSION_QUESTION = 1005;

// Controls of template 130: the header, the buttons, then six controls per slot's row.
inline constexpr int IDC_STATION_DATA_FOLDER = 1100;  // "数据目录：" and the folder
inline constexpr int IDC_STATION_VERSIONS = 1101;     // "镜像版本：" and the versions found
inline constexpr int IDC_STATION_LOG_PATH = 1102;     // "日志文件：" and the log's path
inline constexpr int IDC_STATION_TOTALS = 1103;       // completed, failed, in progress
inline constexpr int IDC_STATION_STATUS = 1104;       // taking new cards or not, waiting
inline constexpr int IDC_STATION_START = 1105;        // start taking new cards
inline constexpr int IDC_STATION_STOP = 1106;         // stop taking new cards
inline constexpr int IDC_STATION_LOG_FOLDER = 1107;   // choose the log's folder
inline constexpr int kStationSlotIdBase = 1110;
inline constexpr int kStationSlotIdStride = 10;
enum class StationField { Name, Location, Version, Bar, Step, Result };
// The control of `field` in the row of `slot` (0 to 7): 1110 to 1115 for slot 0, and so on.
constexpr int StationSlotControlId(int slot, StationField field) {
    return kStationSlotIdBase + slot * kStationSlotIdStride + static_cast<int>(field);
}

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
    StaticPath,          // one line; a path too wide loses the middle of its folder to "..."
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
const DialogTemplate& StationDialogTemplate();  // 130

// The slot columns of template 102: one row per slot, slot 1 first.
inline constexpr int kSlotRowY[8] = {155, 177, 201, 225, 248, 275, 301, 325};

}  // namespace ui
