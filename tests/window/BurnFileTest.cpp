// OnBurnFile: the preset image, the file chooser (accepted, cancelled, empty), the image
// check through the real VerifyImageFile (accepted, rejected, old date) and the job it
// publishes.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <filesystem>

#include "DialogControls.h"
#include "DownLoad_VarroDlg.h"
#include "VersionDlg.h"
#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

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
    layout.segments.push_back({0, {1, 2, 3, 4}, 0x55});
    return imagetool::BuildImage(layout);
}

class BurnFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ResetWindowTestState();
        window = std::make_unique<CDownLoad_VarroDlg>();
        window->SetFileChooser([this](QWidget*) {
            ++chooserRuns;
            statusWhileChoosing = ControlText(*window, IDC_STATUS_LINE);
            return chooserAnswer;
        });
        window->show();
        answerer = ModalAnswerer::AcceptingBoxes(boxes);
    }
    void TearDown() override {
        answerer.reset();
        window.reset();
        ResetWindowTestState();
    }

    // The detection worker's way: a press posted to the window, run by its event loop.
    void Press() {
        window->Port()->PressBurnFileButton();
        PumpEvents();
    }
    bool Enabled(int id) const { return window->GetDlgItem(id)->isEnabled(); }
    void ExpectPublished(const std::string& path) {
        DownloadJob* job = g_pJob.load();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->strImagePath, path);
        EXPECT_EQ(job->nDownloadMode, 1);
        EXPECT_EQ(job->hNotifyWnd, window->Port());
        EXPECT_EQ(g_nUpgradeState.load(), kUpgradeAccepted);
    }

    TempDir folder;
    std::unique_ptr<CDownLoad_VarroDlg> window;
    std::optional<std::string> chooserAnswer;
    int chooserRuns = 0;
    std::string statusWhileChoosing;
    std::vector<SeenBox> boxes;
    std::unique_ptr<ModalAnswerer> answerer;
};

TEST_F(BurnFileTest, APresetImageIsCheckedAndPublishedWithoutAFileDialog) {
    const std::string path = folder.Write("datafile_s", SoundImage());
    g_strPresetImage.Set(path);
    g_nUpgradeState.store(kUpgradeSwitched);
    Press();

    EXPECT_EQ(chooserRuns, 0);
    ExpectPublished(path);
    EXPECT_TRUE(g_bImageVerified);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ControlText(*window, IDC_PATH_LABEL), path);
    EXPECT_EQ(ControlText(*window, IDC_PATH_EDIT), path);
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "正在检查文件完整性...");
    EXPECT_EQ(ControlText(*window, IDC_STATUS_LINE), "文件验证通过。");
    EXPECT_FALSE(Enabled(IDC_BURN_FILE));
    EXPECT_FALSE(Enabled(IDC_CHIP_VENDOR));
    EXPECT_FALSE(Enabled(IDC_DOWNLOAD_MODE));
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
    window->SetItemText(IDC_MAIN_LABEL, "other");
    Press();  // the button is disabled; the press still runs the command

    EXPECT_NE(g_pJob.load(), first);
    ExpectPublished(path);
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "正在检查文件完整性...");
}

TEST_F(BurnFileTest, WithoutAPresetTheChosenFileIsTaken) {
    const std::string path = folder.Write("chosen.bin", SoundImage());
    chooserAnswer = path;
    window->OnBurnFile();

    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(statusWhileChoosing, "select a file: ");
    ExpectPublished(path);
    EXPECT_EQ(ControlText(*window, IDC_PATH_LABEL), path);
}

TEST_F(BurnFileTest, ACancelledChoiceChangesNothing) {
    chooserAnswer = std::nullopt;
    window->OnBurnFile();

    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(g_pJob.load(), nullptr);
    EXPECT_TRUE(Enabled(IDC_BURN_FILE));
    EXPECT_TRUE(Enabled(IDC_DOWNLOAD_MODE));
    EXPECT_EQ(ControlText(*window, IDC_PATH_LABEL), "");
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "请选择烧录文件...");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BurnFileTest, AnEmptyPathGetsItsBoxAndNoJob) {
    chooserAnswer = std::string();
    window->OnBurnFile();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("没有指定下载文件"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("error"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].ownedByMainWindow);
    EXPECT_EQ(g_pJob.load(), nullptr);
    EXPECT_FALSE(Enabled(IDC_BURN_FILE));
    EXPECT_EQ(ControlText(*window, IDC_PATH_LABEL), "");
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "请选择烧录文件...");
}

TEST_F(BurnFileTest, ARejectedImagePublishesNothing) {
    g_strPresetImage.Set(folder.Write("datafile_h", WrongTypeImage()));
    Press();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("file type is error. please choose another file!"));
    EXPECT_EQ(boxes[0].caption, QString::fromStdString(platform::ApplicationName()));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(g_pJob.load(), nullptr);
    EXPECT_FALSE(g_bImageVerified);
    EXPECT_EQ(ControlText(*window, IDC_STATUS_LINE), "文件验证失败");
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "正在检查文件完整性...");
}

TEST_F(BurnFileTest, AnOldImageAsksAboutItsDate) {
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        ResetSharedState();
        g_bImageVerified = false;
        boxes.clear();
        g_strPresetImage.Set(folder.Write("old", SoundImage(2005, 6, 19)));
        std::string asked;
        // Answer the date question first, then the boxes.
        answerer.reset();
        auto dates = std::make_unique<ModalAnswerer>([&](QWidget* modal) {
            if (auto* question = qobject_cast<CVersionDlg*>(modal)) {
                asked = GetControlWindowText(question->GetDlgItem(IDC_VERSION_DATE));
                if (goOn)
                    question->accept();
                else
                    question->reject();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), true});
            box->accept();
        });
        Press();

        EXPECT_EQ(asked, "版本时间2005年6月19日");
        EXPECT_EQ(g_pJob.load() != nullptr, goOn);
        EXPECT_EQ(g_bImageVerified, goOn);
        EXPECT_EQ(boxes.size(), goOn ? 0u : 1u);
        if (!goOn && !boxes.empty()) {
            EXPECT_EQ(boxes[0].text, QStringLiteral("file is error. please choose another file!"));
        }
    }
}

TEST_F(BurnFileTest, TheDefaultChooserIsTheOpenFileDialog) {
    const std::string path = folder.Write("picked", SoundImage());
    window->SetFileChooser(ChooseFileWithDialog);
    answerer.reset();
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        ModalAnswerer files([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_TRUE(dialog->nameFilters().isEmpty() ||
                        dialog->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept();
        });
        window->OnBurnFile();
        EXPECT_EQ(files.Answered(), 1);
        EXPECT_EQ(g_pJob.load() != nullptr, accept);
    }
    ExpectPublished(path);
}

}  // namespace
