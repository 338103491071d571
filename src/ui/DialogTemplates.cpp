#include "ui/DialogTemplates.h"

#include <vector>

#include "common/ControlIds.h"

namespace ui {
namespace {

using K = ControlKind;

constexpr char kSimSun[] = "宋体";
constexpr uint8_t kGb2312Charset = 0x86, kDefaultCharset = 0x01, kAnsiCharset = 0x00;

// Start buttons, labels "S1" to "S8", bars and Cancel buttons of the eight slots. The template
// gives the columns' x and 1013's rectangle; the others' sizes follow the template's buttons.
constexpr int kStartButtonId[8] = {1021, 1020, 1014, 1015, 1016, 1017, 1018, 1019};
constexpr const char* kStartButtonText[8] = {"Start 1", "Start 2", "Start 3", "Start 4",
                                             "Start 5", "Start 6", "Start 7", "Start 8"};
// Slots 2 to 4 have 1022 to 1024 and slots 5 to 8 have 1026 to 1029; 1025 between them is the
// first Cancel button. Look ids up here instead of computing them from the slot.
constexpr int kSlotLabelId[8] = {IDC_TOOL_VERSION, 1022, 1023, 1024, 1026, 1027, 1028, 1029};
constexpr const char* kSlotLabelText[8] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};
// Only slots 2 to 8 are consecutive (1030 to 1036); slot 1 has 1025.
constexpr int kCancelButtonId[8] = {1025, 1030, 1031, 1032, 1033, 1034, 1035, 1036};
constexpr const char* kCancelButtonText[8] = {"Cancel 1", "Cancel 2", "Cancel 3", "Cancel 4",
                                              "Cancel 5", "Cancel 6", "Cancel 7", "Cancel 8"};
// Across a row, Start covers x 16 to 66, the label 69 to 110, the bar 122 to 232 and Cancel 242 to
// 292, inside the dialog's width of 303. A wider control has to keep clear of its right-hand
// neighbour.
constexpr int kSlotButtonWidth = 50, kSlotButtonHeight = 14;
constexpr int kSlotLabelOffsetY = 3, kSlotLabelWidth = 41, kSlotLabelHeight = 13;
constexpr int kSlotBarWidth = 110, kSlotBarHeight = 13;

// Returns 44 controls: 8 fixed ones, 4 for each of the 8 slots, and 4 more fixed ones placed among
// and after the slot loops. The list order is the template's control order, which in a Windows
// dialog is also the tab order, so moving an entry changes more than the layout.
std::vector<TemplateControl> MainControls() {
    std::vector<TemplateControl> c = {
        {kIdCancel, K::PushButton, "取消", {214, 51, 50, 14}},
        {IDC_BURN_FILE, K::PushButton, "烧录文件", {153, 51, 50, 14}},
        {IDC_PROGRESS_ALL, K::ProgressBar, "Progress1", {265, 100, 9, 14}},
        {kIdcStatic, K::GroupBox, "下载", {22, 13, 258, 130}},
        {IDC_PATH_EDIT, K::StaticLeft, "", {36, 79, 222, 27}},
        {IDC_STATUS_LINE, K::StaticCentre, "", {35, 119, 230, 12}},
        {IDC_PATH_LABEL, K::StaticLeftNoWrap, "下载方式：", {90, 31, 47, 12}},
        {IDC_DOWNLOAD_MODE, K::DropDownList, "", {90, 51, 48, 61}, {"UART", "USB"}},
    };
    // Template order: Start 3 to 8, Start 2, Start 1.
    for (int slot : {2, 3, 4, 5, 6, 7, 1, 0}) {
        // With this slot order the ids come out ascending, from 1014 for slot 3 to 1021 for slot
        // 1.
        c.push_back({kStartButtonId[slot],
                     K::PushButton,
                     kStartButtonText[slot],
                     {16, kSlotRowY[slot], kSlotButtonWidth, kSlotButtonHeight}});
    }
    for (int slot = 0; slot < 8; ++slot) {
        // The offset lowers the text towards the middle of the 14-unit buttons: slot 5 (index 4)
        // has its row at 248 and its label at 251.
        c.push_back({kSlotLabelId[slot],
                     K::StaticLeft,
                     kSlotLabelText[slot],
                     {69, kSlotRowY[slot] + kSlotLabelOffsetY, kSlotLabelWidth, kSlotLabelHeight}});
    }
    for (int slot = 0; slot < 8; ++slot) {
        c.push_back({kCancelButtonId[slot],
                     K::PushButton,
                     kCancelButtonText[slot],
                     {242, kSlotRowY[slot], kSlotButtonWidth, kSlotButtonHeight}});
    }
    // Sits below the last slot row, whose buttons end at 325 + 14 = 339.
    c.push_back({IDC_DETECT, K::PushButton, "打开download检测", {28, 352, 76, 16}});
    c.push_back({IDC_MAIN_LABEL, K::StaticLeft, "Download检测未启动...", {110, 355, 87, 13}});
    for (int slot = 0; slot < 8; ++slot) {
        // Bar ids are computed, unlike those of the buttons and labels: the eight ids from
        // IDC_PROGRESS_SLOT0 on must stay consecutive and in slot order.
        c.push_back({IDC_PROGRESS_SLOT0 + slot,
                     K::ProgressBarBordered,
                     "Progress1",
                     {122, kSlotRowY[slot], kSlotBarWidth, kSlotBarHeight}});
    }
    c.push_back({IDC_HW_VERSION, K::StaticLeft, "芯片厂商：", {31, 33, 59, 20}});
    // In a Windows template the height of a drop-down list includes its opened part, hence 61
    // units for a one-line control. `items` has room for two entries; a third needs a larger array
    // in TemplateControl.
    c.push_back({IDC_CHIP_VENDOR, K::DropDownList, "", {30, 51, 48, 61}, {"SAMSUNG", "HYNIX"}});
    return c;
}

// Three of the four controls share kIdcStatic, so they can't be told apart by id and their texts
// stay as given here.
constexpr TemplateControl kAboutControls[] = {
    {kIdcStatic, K::StaticIcon, "", {11, 17, 20, 20}},
    {kIdcStatic, K::StaticLeftNoPrefix, "DownLoad_Varro 1.0 版", {40, 10, 119, 8}},
    {kIdcStatic, K::StaticLeft, "KR9300E 数据卡固件升级", {40, 25, 119, 8}},
    {kIdOk, K::DefPushButton, "确定", {178, 7, 50, 14}},
};

// The date field starts empty and has an id of its own, so its text can be set at run time.
// ui::Dialog::OnCommand tells the two buttons apart by kIdOk and kIdCancel.
constexpr TemplateControl kVersionControls[] = {
    {kIdOk, K::DefPushButton, "OK", {35, 65, 50, 14}},
    {kIdCancel, K::PushButton, "Cancel", {109, 64, 50, 14}},
    {IDC_VERSION_DATE, K::StaticSunken, "", {47, 18, 94, 14}},
    {IDC_VERSION_QUESTION, K::StaticLeft, "版本信息不正常。还要继续下载吗？", {36, 39, 133, 10}},
};

// Template 130: the station's facts and buttons over a table of eight rows, one per slot. A
// row's step and result have two lines each, as wide as the one-card window's longest texts
// need; the whole fits a 1366 x 768 screen, and 1280 x 720 at a larger scale.
constexpr int kStationWidth = 590, kStationHeight = 254;
constexpr int kRowY = 72, kRowPitch = 22, kHeadingY = 60;
constexpr const char* kSlotName[8] = {"卡槽 1", "卡槽 2", "卡槽 3", "卡槽 4",
                                      "卡槽 5", "卡槽 6", "卡槽 7", "卡槽 8"};

// The table's columns: x and width.
struct Column {
    int x, width;
};
constexpr Column kNameColumn{7, 30}, kLocationColumn{39, 56}, kVersionColumn{97, 64},
    kBarColumn{163, 80}, kStepColumn{247, 168}, kResultColumn{417, 166};

void AddSlotRow(std::vector<TemplateControl>& c, int slot) {
    const int y = kRowY + slot * kRowPitch;
    auto id = [slot](StationField field) { return StationSlotControlId(slot, field); };
    auto at = [y](Column column, int dy, int height) {
        return UnitRect{column.x, y + dy, column.width, height};
    };
    c.push_back(
        {id(StationField::Name), K::StaticLeftNoWrap, kSlotName[slot], at(kNameColumn, 1, 10)});
    c.push_back({id(StationField::Location), K::StaticLeftNoWrap, "", at(kLocationColumn, 1, 10)});
    c.push_back({id(StationField::Version), K::StaticLeftNoWrap, "", at(kVersionColumn, 1, 10)});
    c.push_back(
        {id(StationField::Bar), K::ProgressBarBordered, "Progress1", at(kBarColumn, 0, 12)});
    c.push_back({id(StationField::Step), K::StaticLeft, "", at(kStepColumn, 1, 19)});
    c.push_back({id(StationField::Result), K::StaticLeft, "", at(kResultColumn, 1, 19)});
}

std::vector<TemplateControl> StationControls() {
    auto heading = [](Column column, const char* text) {
        return TemplateControl{
            kIdcStatic, K::StaticLeftNoWrap, text, {column.x, kHeadingY, column.width, 10}};
    };
    std::vector<TemplateControl> c = {
        {IDC_STATION_DATA_FOLDER, K::StaticPath, "数据目录：", {7, 7, 405, 10}},
        {IDC_STATION_VERSIONS, K::StaticLeftNoWrap, "镜像版本：", {7, 19, 405, 10}},
        {IDC_STATION_LOG_PATH, K::StaticPath, "日志文件：", {7, 31, 405, 10}},
        {IDC_STATION_TOTALS, K::StaticLeftNoWrap, "完成：0  失败：0  进行中：0", {7, 45, 200, 10}},
        {IDC_STATION_STATUS, K::StaticLeftNoWrap, "", {212, 45, 371, 10}},
        {IDC_STATION_START, K::PushButton, "开始接收", {421, 6, 79, 15}},
        {IDC_STATION_STOP, K::PushButton, "停止接收", {504, 6, 79, 15}},
        {IDC_STATION_LOG_FOLDER, K::PushButton, "选择日志目录...", {421, 26, 162, 15}},
        heading(kNameColumn, "卡槽"),
        heading(kLocationColumn, "位置"),
        heading(kVersionColumn, "版本"),
        heading(kBarColumn, "进度"),
        heading(kStepColumn, "步骤"),
        heading(kResultColumn, "结果"),
    };
    for (int slot = 0; slot < 8; ++slot) AddSlotRow(c, slot);
    return c;
}

}  // namespace

const DialogTemplate& MainDialogTemplate() {
    // Static and const because the template's span points into this vector: a local one would be
    // gone after the return, and a later push_back could move the elements.
    static const std::vector<TemplateControl> controls = MainControls();
    static const DialogTemplate dialog{.resourceId = kIddDownLoadVarroDialog,
                                       .width = 303,
                                       .height = 390,
                                       .fontFamily = kSimSun,
                                       .fontPoints = 10,
                                       .fontCharset = kGb2312Charset,
                                       .caption = "DownLoad_Varro",
                                       .minimizeBox = true,
                                       .appWindow = true,
                                       .controls = controls};
    return dialog;
}

const DialogTemplate& AboutDialogTemplate() {
    // minimizeBox and appWindow keep their default of false here, unlike in the main window.
    static const DialogTemplate dialog{.resourceId = kIddAboutBox,
                                       .width = 235,
                                       .height = 55,
                                       .fontFamily = kSimSun,
                                       .fontPoints = 9,
                                       .fontCharset = kDefaultCharset,
                                       .caption = "关于 DownLoad_Varro",
                                       .controls = kAboutControls};
    return dialog;
}

const DialogTemplate& VersionDialogTemplate() {
    static const DialogTemplate dialog{.resourceId = kIddVersionDialog,
                                       .width = 187,
                                       .height = 94,
                                       .fontFamily = "System",
                                       .fontPoints = 10,
                                       .fontCharset = kAnsiCharset,
                                       .caption = "Dialog",
                                       .controls = kVersionControls};
    return dialog;
}

const DialogTemplate& StationDialogTemplate() {
    static const std::vector<TemplateControl> controls = StationControls();
    static const DialogTemplate dialog{.resourceId = kIddStationDialog,
                                       .width = kStationWidth,
                                       .height = kStationHeight,
                                       .fontFamily = kSimSun,
                                       .fontPoints = 10,
                                       .fontCharset = kGb2312Charset,
                                       .caption = "DownLoad_Varro_station",
                                       .minimizeBox = true,
                                       .appWindow = true,
                                       .controls = controls};
    return dialog;
}

}  // namespace ui
