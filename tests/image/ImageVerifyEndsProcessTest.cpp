// The rows of the failure table that end the process, each run in a child process.

#include <gmock/gmock.h>

#include "ImageVerifyFixture.h"

namespace {

using imagetool::BuildImage;

// The trace, and after it the standard box with `box` (a matcher, not a regex: GoogleTest's
// regex on Windows cannot span lines).
testing::Matcher<const std::string&> TraceThenBox(const std::string& trace,
                                                  const std::string& box) {
    return testing::Truly([=](const std::string& err) {
        const size_t at = err.find(trace);
        return at != std::string::npos && err.find("message box [", at) != std::string::npos &&
               err.find("]: " + box, at) != std::string::npos;
    });
}

// The main label's first line, and after it the box: the window says what happened behind it.
testing::Matcher<const std::string&> LabelThenBox(const std::string& label,
                                                  const std::string& box) {
    return testing::Truly([=](const std::string& err) {
        const size_t at = err.find("label 1038: " + label);
        return at != std::string::npos && err.find("]: " + box, at) != std::string::npos;
    });
}

class ImageVerifyEndsProcessTest : public ImageVerifyTest {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ImageVerifyTest::SetUp();
    }
};

TEST_F(ImageVerifyEndsProcessTest, UnopenableFileEndsWithCodeOne) {
    const std::string missing = dir.File("no such image");
    EXPECT_EXIT(VerifyImageFile(missing), ::testing::ExitedWithCode(1),
                testing::AllOf(testing::ContainsRegex("message box \\[.*\\]: 打开升级文件失败!"),
                               LabelThenBox("升级失败，无法读取升级文件", "打开升级文件失败!")));
}

TEST_F(ImageVerifyEndsProcessTest, CrcMismatchEndsWithCodeZero) {
    std::vector<uint8_t> bytes = BuildImage(SoundRecipe());
    bytes[200] ^= 0x01;
    const std::string path = Write(bytes);
    EXPECT_EXIT(VerifyImageFile(path), ::testing::ExitedWithCode(0),
                testing::AllOf(TraceThenBox(kCrcTrace, kCrcError),
                               LabelThenBox("升级失败，升级文件有误", kCrcError)));
}

// Even an image that later checks would reject ends at the CRC step.
TEST_F(ImageVerifyEndsProcessTest, TrailerHighByteFirstEndsWithCodeZero) {
    imagetool::ImageRecipe recipe = SoundRecipe();
    recipe.segments[0].type = 0x99;
    std::vector<uint8_t> bytes = BuildImage(recipe);
    std::swap(bytes[bytes.size() - 2], bytes[bytes.size() - 1]);
    ASSERT_NE(bytes[bytes.size() - 2], bytes[bytes.size() - 1]);
    const std::string path = Write(bytes);
    EXPECT_EXIT(VerifyImageFile(path), ::testing::ExitedWithCode(0), kCrcTrace);
}

TEST_F(ImageVerifyEndsProcessTest, ShortFileWithABadCrcEndsWithCodeZero) {
    const std::string path = Write(std::vector<uint8_t>(40, 0x11));
    EXPECT_EXIT(VerifyImageFile(path), ::testing::ExitedWithCode(0), kCrcTrace);
}

}  // namespace
