// The resource script written from the dialog templates: one template as the resource compiler
// reads it, the quoting of its texts, and the header of resource ids.

#include <gtest/gtest.h>

#include "ui/ResourceScript.h"

namespace {

// The whole statement is compared, so spacing and order count too. This template has no minimise
// box and is no application window, hence neither WS_MINIMIZEBOX nor an EXSTYLE line appears. In a
// control line the text comes first, then the id, then x, y, width and height: OK is id 1 at 35,
// 65, sized 50 by 14.
TEST(ResourceScriptTest, WritesATemplateAsADialogexStatement) {
    EXPECT_EQ(ui::DialogStatement(ui::VersionDialogTemplate()),
              "129 DIALOGEX 0, 0, 187, 94\n"
              "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
              "CAPTION \"Dialog\"\n"
              "FONT 10, \"System\", 0, 0, 0x0\n"
              "BEGIN\n"
              "    DEFPUSHBUTTON   \"OK\", 1, 35, 65, 50, 14\n"
              "    PUSHBUTTON      \"Cancel\", 2, 109, 64, 50, 14\n"
              "    LTEXT           \"\", 1003, 47, 18, 94, 14, SS_SUNKEN\n"
              "    LTEXT           \"版本信息不正常。还要继续下载吗？\", 1005, 36, 39, 133, 10\n"
              "END\n");
}

TEST(ResourceScriptTest, QuotesAndBackslashesAreEscapedAndFramesFollowTheTemplate) {
    using ui::ControlKind;
    const ui::TemplateControl controls[] = {
        {7, ControlKind::StaticLeftNoWrap, "say \"hi\" \\ now", {1, 2, 3, 4}},
        {8, ControlKind::ProgressBarBordered, "Progress1", {5, 6, 7, 8}},
        {9, ControlKind::DropDownList, "", {9, 10, 11, 12}, {"A", "B"}},
        {kIdcStatic, ControlKind::StaticIcon, "", {1, 1, 20, 20}},
        {10, ControlKind::StaticPath, "C:\\x", {2, 3, 4, 5}},
    };
    const ui::DialogTemplate dialog{.resourceId = 300,
                                    .width = 10,
                                    .height = 20,
                                    .fontFamily = "宋体",
                                    .fontPoints = 9,
                                    .fontCharset = 0x86,
                                    .caption = "a \"b\"",
                                    .minimizeBox = true,
                                    .appWindow = true,
                                    .controls = controls};
    EXPECT_EQ(ui::DialogStatement(dialog),
              "300 DIALOGEX 0, 0, 10, 20\n"
              "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | "
              "WS_MINIMIZEBOX\n"
              "EXSTYLE WS_EX_APPWINDOW\n"
              "CAPTION \"a \"\"b\"\"\"\n"
              "FONT 9, \"宋体\", 0, 0, 0x86\n"
              "BEGIN\n"
              "    CONTROL         \"say \"\"hi\"\" \\\\ now\", 7, \"Static\", SS_LEFTNOWORDWRAP | "
              "SS_CENTERIMAGE | WS_GROUP, 1, 2, 3, 4\n"
              "    CONTROL         \"Progress1\", 8, \"msctls_progress32\", WS_BORDER, 5, 6, 7, 8\n"
              "    COMBOBOX        9, 9, 10, 11, 12, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
              "    CONTROL         128, -1, \"Static\", SS_ICON, 1, 1, 20, 20\n"
              "    LTEXT           \"C:\\\\x\", 10, 2, 3, 4, 5, SS_PATHELLIPSIS\n"
              "END\n");
}

TEST(ResourceScriptTest, TheScriptHoldsTheFourTemplatesAndStringOneHundredAndOne) {
    const std::string script = ui::DialogResourceScript();
    EXPECT_NE(script.find("#pragma code_page(65001)\n"), std::string::npos);
    for (const ui::DialogTemplate* dialog :
         {&ui::AboutDialogTemplate(), &ui::MainDialogTemplate(), &ui::VersionDialogTemplate(),
          &ui::StationDialogTemplate()}) {
        EXPECT_NE(script.find(ui::DialogStatement(*dialog)), std::string::npos)
            << dialog->resourceId;
    }
    EXPECT_NE(script.find("STRINGTABLE\nBEGIN\n    101 \"关于 DownLoad_Varro(&A)...\"\nEND\n"),
              std::string::npos);
    EXPECT_EQ(script.find("DLGINIT"), std::string::npos);
}

TEST(ResourceScriptTest, TheHeaderNamesTheResourcesAndNoControl) {
    const std::string header = ui::ResourceHeader();
    for (const char* line :
         {"#define IDD_ABOUTBOX 100\n", "#define IDS_ABOUTBOX 101\n",
          "#define IDD_DOWNLOAD_VARRO_DIALOG 102\n", "#define IDR_MAINFRAME 128\n",
          "#define IDD_VERSION_DIALOG 129\n", "#define IDD_STATION_DIALOG 130\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line;
    }
    // Control ids are src/common/ControlIds.h's; a macro of the same name would break it.
    EXPECT_EQ(header.find("IDC_"), std::string::npos);
}

}  // namespace
