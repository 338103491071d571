// A folder given as the image on Windows, which cannot open a folder as a file: the open
// fails, as for a missing image, and the process ends with code 1.

#include "ImageVerifyFixture.h"

namespace {

TEST_F(ImageVerifyTest, FolderCannotBeOpenedAndEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(VerifyImageFile(dir.Path()), ::testing::ExitedWithCode(1),
                "message box \\[.*\\]: 打开升级文件失败!");
}

}  // namespace
