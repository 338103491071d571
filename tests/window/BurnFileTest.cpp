// The burn-file command in the Qt window: a press posted through the window port runs it on
// the GUI thread, the widgets show what it did, and the open-file chooser is Qt's file dialog.
// The command's own paths are tested on the logic (tests/ui).

#include <gtest/gtest.h>

#include <QFileDialog>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "imagetool/ImageBuilder.h"
#include "support/TempDir.h"

namespace {

std::vector<uint8_t> SoundImage() {
    imagetool::ImageRecipe layout;
    layout.segments.push_back({0, {1, 2, 3, 4}});
    return imagetool::BuildImage(layout);
}

class BurnFileTest : public MainWindowTest {
  protected:
    bool Enabled(int id) const { return window->GetDlgItem(id)->isEnabled(); }

    TempDir folder;
};

TEST_F(BurnFileTest, APressThroughThePortRunsTheCommandOnTheWindow) {
    const std::string path = folder.Write("datafile_s", SoundImage());
    g_strPresetImage.Set(path);
    window->Handle()->PressBurnFileButton();
    EXPECT_EQ(g_pJob.load(), nullptr);  // posted, not yet run
    PumpEvents();

    DownloadJob* job = g_pJob.load();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->hNotifyWnd, window->Handle());
    EXPECT_EQ(ControlText(*window, IDC_PATH_LABEL), path);
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "正在检查文件完整性...");
    for (int id : {IDC_BURN_FILE, IDC_CHIP_VENDOR, IDC_DOWNLOAD_MODE}) {
        EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(window->GetDlgItem(id)->isVisible()) << id;
    }
}

TEST_F(BurnFileTest, TheChooserIsTheOpenFileDialog) {
    const std::string path = folder.Write("picked", SoundImage());
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        ModalAnswerer files([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->parentWidget(), window);
            EXPECT_TRUE(dialog->nameFilters().isEmpty() ||
                        dialog->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept();
        });
        window->MainDialog().OnBurnFile();
        EXPECT_EQ(files.Answered(), 1);
        EXPECT_EQ(g_pJob.load() != nullptr, accept);
    }
    ASSERT_NE(g_pJob.load(), nullptr);
    EXPECT_EQ(g_pJob.load()->strImagePath, path);
}

}  // namespace
