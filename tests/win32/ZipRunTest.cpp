// The Windows zip as a user unpacks it: every program run from the unpacked folder, whose name
// has a space and Chinese in it (check_zip.py unpacks it there before these tests). The tools
// answer, the command-line demo and the window demo each upgrade their simulated card, the
// window demo's old image brings the date question, and the program without a card waits for
// one and ends when its window is closed; so does the station, which shows its folder and
// logs there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortDevices.h"
#include "ProgramBoxes.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "common/ControlIds.h"
#include "platform/win32/WideText.h"
#include "ui/DownLoad_VarroDlg.h"
#include "ui/StationDlg.h"
#include "upgrade/PortAdvice.h"
#include "upgrade/Texts.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using win32_tests::Box;

constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kDemoCaption[] = "DownLoad_Varro_demo";

std::string Unpacked(const std::string& relative) {
    return std::string(DLV_ZIP_ROOT) + "\\升级 工具\\" + DLV_ZIP_TOP + "\\" + relative;
}

std::string ReadMe() {
    return win32_tests::FileText(platform::win32::Widen(Unpacked("README.txt")));
}

// The line of `text` that starts with `start`; empty when there is none.
std::string LineStartingWith(const std::string& text, const std::string& start) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind(start, 0) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

struct ToolCase {
    const char* exe;
    std::vector<std::string> args;
    DWORD exitCode;
    std::vector<std::string> said;
};

TEST(WindowsZip, EveryToolAnswersFromTheUnpackedFolder) {
    const std::vector<ToolCase> cases = {
        {"kr9300e-image.exe", {"--version"}, 0, {"kr9300e-image "}},
        {"kr9300e-upgrade.exe", {"--version"}, 0, {"kr9300e-upgrade 1.01.03_20090324"}},
        {"kr9300e-upgrade.exe", {"--help"}, 0, {"Usage: kr9300e-upgrade [options]", "--list"}},
        {"demo\\DownLoad_Varro_demo.exe", {"--help"}, 0, {"--old-image", "--version TEXT"}},
        {"demo\\DownLoad_Varro_demo.exe",
         {"--grabs", "x"},
         2,
         {"--grabs is not in the Windows demo"}},
        {"demo\\DownLoad_Varro_demo.exe",
         {"--unplug-at", "switch"},
         2,
         {"--unplug-at switch is not in the Windows demo"}},
        {"demo\\DownLoad_Varro_station_demo.exe",
         {"--help"},
         0,
         {"八张模拟的数据卡", "--dump-flash", "--close-when-done"}},
        {"demo\\DownLoad_Varro_station_demo.exe",
         {"--offscreen"},
         2,
         {"unknown option --offscreen"}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(std::string(c.exe) + " " + (c.args.empty() ? "" : c.args[0]));
        const win32_tests::ProgramOutput run =
            win32_tests::RunForOutput(Unpacked(c.exe), c.args, 20000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& text : c.said) EXPECT_THAT(run.output, HasSubstr(text));
    }
}

// Started with no output and no console to tell it on (as from Explorer), the window demo
// shows its help in a box.
TEST(WindowsZip, WindowDemoShowsItsHelpInABoxWithoutAConsole) {
    win32_tests::ChildProgram demo(Unpacked("demo\\DownLoad_Varro_demo.exe"), {"--help"},
                                   INVALID_HANDLE_VALUE);
    ASSERT_TRUE(demo.Started()) << demo.StartError();
    ASSERT_NE(win32_tests::ScreenHost::Get(), nullptr);
    const win32_tests::BoxRun run = win32_tests::AnswerBoxesUntilExit(demo, {}, 20000);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, kDemoCaption);
    EXPECT_THAT(run.boxes[0].text, HasSubstr("--old-image"));
    EXPECT_EQ(run.exitCode, DWORD(0));
}

// Without a card, --list points at the read-me's section on ports, in both languages: the
// section it names must be that one. The run speaks the user's language (English here); the
// Chinese text is the table's.
TEST(WindowsZip, PortListNamesTheReadMesSectionOnPorts) {
    const win32_tests::ProgramOutput list =
        win32_tests::RunForOutput(Unpacked("kr9300e-upgrade.exe"), {"--list"});
    EXPECT_EQ(list.exitCode, DWORD(1)) << list.output;
    const std::string readMe = ReadMe();
    ASSERT_FALSE(readMe.empty());

    const std::string english = "see README.txt, section ";
    const size_t at = list.output.find(english);
    ASSERT_NE(at, std::string::npos) << list.output;
    const std::string number = list.output.substr(at + english.size(), 1);
    EXPECT_THAT(LineStartingWith(readMe, number + ". "), HasSubstr("port does not show")) << number;
    EXPECT_THAT(list.output, HasSubstr("Device Manager"));

    cli::SetLanguage(cli::Language::Chinese);
    const std::string advice = cli::NoCardPortAdvice();
    const std::string chinese = "请看 README.txt 第";
    const size_t chineseAt = advice.find(chinese);
    ASSERT_NE(chineseAt, std::string::npos) << advice;
    const std::string numeral = advice.substr(chineseAt + chinese.size(), 3);  // one glyph
    EXPECT_THAT(LineStartingWith(readMe, numeral + "、"), HasSubstr("找不到数据卡的端口"))
        << numeral;
    EXPECT_THAT(advice, HasSubstr("设备管理器"));
    EXPECT_THAT(cli::UnopenablePortAdvice(), HasSubstr("数据卡的端口打不开"));
}

// The card's AT port is listed but cannot be opened (no COM port behind it): --list says so
// and what a Windows user does about it, and points at the same section.
TEST(WindowsZip, PortListSaysWhatToDoWhenTheCardsPortCannotBeOpened) {
    wine_tests::PortDevice device(
        "USB\\VID_1D6B&PID_0107&MI_00\\" + wine_tests::ProcessTag() + "_COM87",
        "Korvan ZOKA Diagnoses Interface", "COM87");
    const win32_tests::ProgramOutput list =
        win32_tests::RunForOutput(Unpacked("kr9300e-upgrade.exe"), {"--list"});
    EXPECT_EQ(list.exitCode, DWORD(1)) << list.output;
    EXPECT_THAT(list.output, HasSubstr("COM87"));
    EXPECT_THAT(list.output, HasSubstr("a port of the card cannot be opened: close the program "
                                       "that holds it"));
    EXPECT_THAT(list.output, HasSubstr("see README.txt, section 5"));
    EXPECT_THAT(list.output, Not(HasSubstr("no port of the KR9300E card is present")));
}

struct CliDemoCase {
    const char* name;
    std::vector<std::string> args;
    DWORD exitCode;
    std::vector<std::string> said;
};

TEST(WindowsZip, CommandLineDemoUpgradesItsCard) {
    const std::string demo = "\\升级 工具\\" + std::string(DLV_ZIP_TOP) + "\\demo\\";
    const std::vector<CliDemoCase> cases = {
        {"sample image",
         {"--", "--time-scale", "0.1"},
         0,
         {"image: ", demo + "datafile_s", "固件升级完成."}},
        {"old image, yes",
         {"--yes", "--", "--time-scale", "0.1", "--old-image"},
         0,
         {demo + "old-image\\datafile_s", "版本时间2005年6月19日: yes (--yes)", "固件升级完成."}},
        {"old image, no",
         {"--no", "--", "--time-scale", "0.1", "--old-image"},
         4,
         {"版本时间2005年6月19日: no (--no)", "file is error. please choose another file!"}},
    };
    for (const CliDemoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const win32_tests::ProgramOutput run =
            win32_tests::RunForOutput(Unpacked("demo\\kr9300e-upgrade_demo.exe"), c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& text : c.said) EXPECT_THAT(run.output, HasSubstr(text));
    }
}

// The station window's demo on the sample files beside it, closed once its cards have ended.
TEST(WindowsZip, StationDemoEndsEachOfItsCardsAsMeant) {
    const win32_tests::ProgramOutput run =
        win32_tests::RunForOutput(Unpacked("demo\\DownLoad_Varro_station_demo.exe"),
                                  {"--time-scale", "0.1", "--close-when-done"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_THAT(run.output, HasSubstr("card 8 (1-1.8, 2.10.00): 1 completed, 0 failed"));
    EXPECT_THAT(run.output, HasSubstr("card 6 (1-1.6, 2.20.00): 0 completed, 1 failed"));
}

struct WindowDemoCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<Box> boxes;
    DWORD exitCode = 0;
};

void PrintTo(const WindowDemoCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowDemoFromTheZip : public testing::TestWithParam<WindowDemoCase> {};

// Every box answered with Enter: OK to the date question too.
TEST_P(WindowDemoFromTheZip, RunsItsCardsUpgradeToTheEnd) {
    const WindowDemoCase& c = GetParam();
    win32_tests::ChildProgram demo(Unpacked("demo\\DownLoad_Varro_demo.exe"), c.args);
    ASSERT_TRUE(demo.Started()) << demo.StartError();
    ASSERT_NE(win32_tests::ScreenHost::Get(), nullptr);
    const win32_tests::BoxRun run = win32_tests::AnswerBoxesUntilExit(demo);
    EXPECT_EQ(run.boxes, c.boxes);
    EXPECT_EQ(run.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Images, WindowDemoFromTheZip,
    testing::Values(
        WindowDemoCase{"Sample", {"--time-scale", "0.2"}, {{kDemoCaption, kCompleteText}}},
        WindowDemoCase{
            "Old",
            {"--time-scale", "0.2", "--old-image"},
            {{"file version information", "版本时间2005年6月19日"}, {kDemoCaption, kCompleteText}}},
        WindowDemoCase{"Hynix",
                       {"--time-scale", "0.2", "--version", "2.10.00"},
                       {{kDemoCaption, kCompleteText}}},
        WindowDemoCase{"CardReportsAnError",
                       {"--time-scale", "0.2", "--final-reply", "0x02"},
                       {{kDemoCaption, "下载有错误，请重新运行下载程序"},
                        {kDemoCaption, "下载程序错误，请重新下载"}},
                       1}),
    [](const testing::TestParamInfo<WindowDemoCase>& info) {
        return std::string(info.param.name);
    });

// The program with no card: it searches, its trace goes to the stderr it was given (as with
// "2> trace.txt" in a command prompt), and closing the window ends it with 0.
TEST(WindowsZip, ProgramWithoutACardSearchesAndEndsWhenItsWindowCloses) {
    win32_tests::OutputFile trace;
    win32_tests::ChildProgram program(Unpacked("DownLoad_Varro.exe"), {}, trace.Handle());
    ASSERT_TRUE(program.Started()) << program.StartError();
    const HWND window = program.WaitForWindow(kMainWindowTitle);
    ASSERT_NE(window, nullptr);
    const ULONGLONG end = GetTickCount64() + 20000;
    while (win32_tests::ControlText(window, IDC_MAIN_LABEL) != "设备检测中..." &&
           GetTickCount64() < end) {
        Sleep(20);
    }
    EXPECT_EQ(win32_tests::ControlText(window, IDC_MAIN_LABEL), "设备检测中...");
    win32_tests::ScreenHost* screen = win32_tests::ScreenHost::Get();
    ASSERT_NE(screen, nullptr);
    screen->Press(window, {"Escape"});
    EXPECT_EQ(program.WaitForExit(), DWORD(0));
    EXPECT_THAT(trace.Text(), HasSubstr("设备检测中..."));
}

// The station from the unpacked folder, with no card: its header names that folder, no image
// beside it, and the log it opened there; it takes cards once started, and the close box ends
// it with 0, no card being written.
TEST(WindowsZip, StationShowsItsFolderAndLogAndEndsWhenItsWindowCloses) {
    win32_tests::ChildProgram station(Unpacked("DownLoad_Varro_station.exe"));
    ASSERT_TRUE(station.Started()) << station.StartError();
    const HWND window = station.WaitForWindow(kStationWindowTitle);
    ASSERT_NE(window, nullptr);
    const std::string folder = std::string("升级 工具\\") + DLV_ZIP_TOP;
    EXPECT_THAT(win32_tests::ControlText(window, IDC_STATION_DATA_FOLDER), HasSubstr(folder));
    EXPECT_EQ(win32_tests::ControlText(window, IDC_STATION_VERSIONS), "镜像版本：（无）");
    const std::string log = win32_tests::ControlText(window, IDC_STATION_LOG_PATH);
    EXPECT_THAT(log, HasSubstr(folder + "\\station-"));
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileW(platform::win32::Widen(Unpacked("station-*.csv")).c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << "no log in the program's folder";
    if (search != INVALID_HANDLE_VALUE) FindClose(search);

    win32_tests::ScreenHost* screen = win32_tests::ScreenHost::Get();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->ClickOn(GetDlgItem(window, IDC_STATION_START)));
    const ULONGLONG end = GetTickCount64() + 20000;
    while (win32_tests::ControlText(window, IDC_STATION_STATUS) != "正在接收新卡" &&
           GetTickCount64() < end) {
        Sleep(20);
    }
    EXPECT_EQ(win32_tests::ControlText(window, IDC_STATION_STATUS), "正在接收新卡");
    screen->Click(win32_tests::CloseBoxPoint(window));
    EXPECT_EQ(station.WaitForExit(), DWORD(0));
}

}  // namespace
