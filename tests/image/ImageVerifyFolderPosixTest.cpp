// A folder given as the image, where the system opens folders for reading (POSIX): the open
// succeeds and the read fails.

#include "ImageVerifyFixture.h"

namespace {

TEST_F(ImageVerifyTest, FolderOpensButFailsTheRead) {
    const Outcome outcome = Verify(dir.Path());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{kFileError});
    EXPECT_TRUE(Contains(outcome.trace, "read file error!")) << outcome.trace;
    EXPECT_FALSE(Contains(outcome.trace, kReadOk));
}

}  // namespace
