// OnBurnFile: the preset image, the file chooser (accepted, cancelled, empty), the image check
// through the real VerifyImageFile on real files (accepted, rejected, old date) and the job it
// publishes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "MainWindowFixture.h"
#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

using Kind = WindowEvent::Kind;

constexpr char kImageRejectedLabel[] =
    "升级失败，升级文件有误\r\n请换用完好的升级文件后重新运行本工具";
constexpr char kNoImageLabel[] = "升级失败，没有指定升级文件\r\n请指定升级文件后重新运行本工具";
constexpr char kDateDeclinedLabel[] =
    "升级已取消，升级文件早于2005年6月20日\r\n请换用新的升级文件，或在提示中选确定";

// The default date passes the check without a question, while 19 June 2005 raises one, so a test
// picks its path by the date alone. Entries 1 and 2 are left out, which the check accepts.
std::vector<uint8_t> SoundImage(uint16_t year = 2009, uint8_t month = 3, uint8_t day = 24) {
    imagetool::ImageRecipe layout;
    layout.year = year;
    layout.month = month;
    layout.day = day;
    layout.segments.push_back({0, {1, 2, 3, 4}});
    layout.segments.push_back({3, {5, 6}});
    return imagetool::BuildImage(layout);
}

std::vector<uint8_t> WrongTypeImage() {
    imagetool::ImageRecipe layout;
    // The third value sets the segment's type byte to 0x55. Entry and data are those of the sound
    // image's first segment, so the type is what gets the file rejected.
    layout.segments.push_back({0, {1, 2, 3, 4}, 0x55});
    return imagetool::BuildImage(layout);
}

// Runs the burn command on the window's thread and then checks what it left behind: the published
// job, the upgrade state, the verified flag, the controls and the recorded events. The preset path
// or the queued chooser answer has to be in place before the command runs, because the command
// takes it without waiting for the test.
class BurnFileTest : public MainWindowTest {
  protected:
    // The detection worker's way: a press through the port, run later by the window's thread.
    void Press() {
        // The press is just posted, so Flush lets the window's thread finish it before the test
        // reads a result.
        window.PressBurnFileButton();
        Flush();
    }
    void RunCommand() {
        OnWindow([](CDownLoad_VarroDlg& d) { d.OnBurnFile(); });
    }
    void ExpectPublished(const std::string& path) {
        // The pointer is null when nothing was published, so it is asserted before use. The fatal
        // check leaves this helper, not the calling test.
        DownloadJob* job = g_pJob.load();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->strImagePath, path);
        EXPECT_EQ(job->nDownloadMode, 1);
        EXPECT_EQ(job->hNotifyWnd, &window);
        EXPECT_EQ(g_nUpgradeState.load(), kUpgradeAccepted);
    }
    void ExpectControlsDisabled(bool disabled) {
        for (int id : {IDC_BURN_FILE, IDC_CHIP_VENDOR, IDC_DOWNLOAD_MODE}) {
            EXPECT_EQ(window.IsEnabled(id), !disabled) << id;
        }
    }

    TempDir folder;
};

TEST_F(BurnFileTest, APresetImageIsCheckedAndPublishedWithoutAFileDialog) {
    const std::string path = folder.Write("datafile_s", SoundImage());
    g_strPresetImage.Set(path);
    // A state other than the expected one, so that the kUpgradeAccepted checked in ExpectPublished
    // must come from this command.
    g_nUpgradeState.store(kUpgradeSwitched);
    Press();

    EXPECT_TRUE(window.EventsOf(Kind::FileChooser).empty());
    ExpectPublished(path);
    EXPECT_TRUE(g_bImageVerified);
    EXPECT_TRUE(window.EventsOf(Kind::StandardBox).empty());
    EXPECT_TRUE(window.EventsOf(Kind::CaptionedBox).empty());
    EXPECT_EQ(window.GetItemText(IDC_PATH_LABEL), path);
    EXPECT_EQ(window.GetItemText(IDC_PATH_EDIT), path);
    EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL), "正在检查文件完整性...");
    EXPECT_EQ(window.StatusTexts(),
              (std::vector<std::string>{"", "正在验证文件。。。", "文件验证通过。"}));
    ExpectControlsDisabled(true);
}

TEST_F(BurnFileTest, ASecondPressPublishesANewJobWithoutCheckingAgain) {
    const std::string path = folder.Write("datafile_s", SoundImage());
    g_strPresetImage.Set(path);
    Press();
    DownloadJob* first = g_pJob.load();
    ASSERT_NE(first, nullptr);

    // A check now would end the process: the file cannot be opened any more.
    std::filesystem::remove(path);
    SetUpgradeState(kUpgradeSwitched);
    // Overwrites the label, so finding the checking text again shows that the second press set it.
    window.SetControlText(IDC_MAIN_LABEL, "other");
    Press();  // the button is disabled; the press still runs the command

    EXPECT_NE(g_pJob.load(), first);
    ExpectPublished(path);
    EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL), "正在检查文件完整性...");
}

// Without a preset the chooser asks; the status text it sets goes again when the command puts
// the status read at its start back.
TEST_F(BurnFileTest, WithoutAPresetTheChosenFileIsTaken) {
    const std::string path = folder.Write("chosen.bin", SoundImage());
    // A marker: seeing it again after the chooser tells a restored status from a cleared one.
    SetStatusText("before");
    window.QueueFileChoice(path);
    RunCommand();

    ExpectPublished(path);
    EXPECT_EQ(window.GetItemText(IDC_PATH_LABEL), path);
    std::vector<std::string> statusAndChooser;
    // Both kinds of event go into one list, because the order between the chooser and the status
    // texts is what counts, and EventsOf would separate them.
    for (const WindowEvent& event : window.Events()) {
        if (event.kind == Kind::FileChooser) statusAndChooser.push_back("[chooser]");
        if (event.kind == Kind::ControlText && event.controlId == IDC_STATUS_LINE) {
            statusAndChooser.push_back(event.text);
        }
    }
    EXPECT_EQ(statusAndChooser,
              (std::vector<std::string>{"before", "select a file: ", "[chooser]", "before",
                                        "正在验证文件。。。", "文件验证通过。"}));
}

TEST_F(BurnFileTest, ACancelledChoiceChangesNothing) {
    // std::nullopt is a cancelled chooser; the empty string in the next test is an accepted one
    // without a path. Cancelling must not touch the controls at all, so even a disable followed by
    // an enable would fail.
    window.QueueFileChoice(std::nullopt);
    RunCommand();

    EXPECT_EQ(window.EventsOf(Kind::FileChooser).size(), 1u);
    EXPECT_EQ(g_pJob.load(), nullptr);
    EXPECT_TRUE(window.EventsOf(Kind::Enable).empty());
    ExpectControlsDisabled(false);
    EXPECT_EQ(window.GetItemText(IDC_PATH_LABEL), "");
    EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL), "请选择烧录文件...");
}

TEST_F(BurnFileTest, AnEmptyPathGetsItsBoxAndNoJob) {
    window.QueueFileChoice(std::string());
    RunCommand();

    const std::vector<WindowEvent> boxes = window.EventsOf(Kind::CaptionedBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "没有指定下载文件");
    EXPECT_EQ(boxes[0].caption, "error");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(g_pJob.load(), nullptr);
    ExpectControlsDisabled(true);
    EXPECT_EQ(window.GetItemText(IDC_PATH_LABEL), "");
    EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL), kNoImageLabel);
}

TEST_F(BurnFileTest, ARejectedImagePublishesNothing) {
    g_strPresetImage.Set(folder.Write("datafile_h", WrongTypeImage()));
    Press();

    const std::vector<WindowEvent> boxes = window.EventsOf(Kind::StandardBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "file type is error. please choose another file!");
    EXPECT_EQ(g_pJob.load(), nullptr);
    EXPECT_FALSE(g_bImageVerified);
    EXPECT_EQ(window.GetItemText(IDC_STATUS_LINE), "文件验证失败");
    // Once the check's box has been closed, the label says what to do.
    EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL), kImageRejectedLabel);
    // One copy serves both searches, as iterators from two copies could not be compared. A missing
    // box would give the end iterator and fail the comparison; that the label was set is checked
    // above.
    const std::vector<WindowEvent> events = window.Events();
    const auto box = std::find_if(events.begin(), events.end(),
                                  [](const WindowEvent& e) { return e.kind == Kind::StandardBox; });
    const auto label = std::find_if(events.begin(), events.end(), [](const WindowEvent& e) {
        return e.kind == Kind::ControlText && e.text == kImageRejectedLabel;
    });
    EXPECT_LT(box, label);
}

TEST_F(BurnFileTest, AnOldImageAsksAboutItsDateOverTheWindow) {
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        ResetSharedState();
        g_bImageVerified = false;
        window.ClearEvents();
        g_strPresetImage.Set(folder.Write("old", SoundImage(2005, 6, 19)));
        window.QueueDateAnswer(goOn);
        Press();

        const std::vector<WindowEvent> questions = window.EventsOf(Kind::DateQuestion);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, "版本时间2005年6月19日");  // control 1003
        EXPECT_EQ(questions[0].caption, "file version information");
        EXPECT_EQ(g_pJob.load() != nullptr, goOn);
        EXPECT_EQ(g_bImageVerified, goOn);
        const std::vector<WindowEvent> boxes = window.EventsOf(Kind::StandardBox);
        ASSERT_EQ(boxes.size(), goOn ? 0u : 1u);
        if (!goOn) {
            EXPECT_EQ(boxes[0].text, "file is error. please choose another file!");
        }
        EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL),
                  goOn ? "正在检查文件完整性..." : kDateDeclinedLabel);
    }
}

}  // namespace
