// The rows of the validator's failure table that return, and the order of its checks.

#include <cstdlib>
#include <filesystem>

#include "ImageVerifyFixture.h"

// The no-memory row needs a failed allocation to come back as null under the sanitizers too.
extern "C" const char* __asan_default_options() {
    // AddressSanitizer calls this hook for its options at startup; by default it ends the process
    // on an oversized malloc, so the null result would never reach the validator.
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using imagetool::BuildImage;
using imagetool::ImageRecipe;

TEST_F(ImageVerifyTest, SoundImageIsAcceptedQuietly) {
    const Outcome outcome = Verify(SoundRecipe());
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(Contains(outcome.trace, kReadOk)) << outcome.trace;
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_TRUE(outcome.dates.empty());
}

TEST_F(ImageVerifyTest, EmptyPathReturnsAtOnce) {
    const Outcome outcome = Verify(std::string());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.trace, "");
    // This looks at the raw events, so it also excludes kinds that Verify does not copy into the
    // outcome.
    EXPECT_TRUE(window.Events().empty());
}

TEST_F(ImageVerifyTest, RrloadInKindThreeIsRejected) {
    ImageRecipe recipe = SoundRecipe();
    recipe.kind = 3;
    recipe.segments.push_back({2, {1, 2, 3}});
    ExpectRejected(Verify(recipe), kRrloadTrace, kFileError);
}

TEST_F(ImageVerifyTest, RrloadRuleNeedsBothKindThreeAndEntryTwo) {
    struct Case {
        uint8_t kind;
        bool withEntryTwo;
    };
    // Each row breaks one half of the rule: kind 3 without entry 2, then entry 2 under kinds other
    // than 3.
    for (const Case c : {Case{3, false}, Case{0, true}, Case{2, true}, Case{4, true}}) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        ImageRecipe recipe = SoundRecipe();
        recipe.kind = c.kind;
        if (c.withEntryTwo) recipe.segments.push_back({2, {1, 2, 3}});
        EXPECT_EQ(Verify(recipe).result, 1);
    }
}

TEST_F(ImageVerifyTest, WrongTypeByteIsRejected) {
    ImageRecipe recipe = SoundRecipe();
    recipe.segments[1].type = 0x81;  // entry 4 wants 0x80
    ExpectRejected(Verify(recipe), kTypeTrace, kTypeError);
}

TEST_F(ImageVerifyTest, ExtraByteBeforeTheTrailerIsALengthError) {
    std::vector<uint8_t> bytes = BuildImage(SoundRecipe());
    // The last two bytes are the CRC trailer, so the new byte lands just before it: 100 + 303 + 80
    // = 483 bytes become 484. The trailer must then be recomputed, or the CRC step would end the
    // test process before the length check.
    bytes.insert(bytes.end() - 2, 0x00);
    imagetool::FixCrcTrailer(bytes);
    ExpectRejected(Verify(Write(bytes)), kLengthTrace, kLengthError);
}

TEST_F(ImageVerifyTest, MissingByteBeforeTheTrailerIsALengthError) {
    std::vector<uint8_t> bytes = BuildImage(SoundRecipe());
    // The third byte from the end is the last data byte of entry 4's record, so the file is one
    // byte shorter than its header describes.
    bytes.erase(bytes.end() - 3);
    imagetool::FixCrcTrailer(bytes);
    ExpectRejected(Verify(Write(bytes)), kLengthTrace, kLengthError);
}

// The type check runs before the length check.
TEST_F(ImageVerifyTest, TypeIsCheckedBeforeLength) {
    ImageRecipe recipe = SoundRecipe();
    recipe.segments[0].type = 0x00;
    std::vector<uint8_t> bytes = BuildImage(recipe);
    // The image now has a wrong type and a wrong length; ExpectRejected accepts exactly one box,
    // so only the earlier check may report.
    bytes.insert(bytes.end() - 2, 0x00);
    imagetool::FixCrcTrailer(bytes);
    ExpectRejected(Verify(Write(bytes)), kTypeTrace, kTypeError);
}

TEST_F(ImageVerifyTest, NoMemoryForTheWholeFileIsRejected) {
    // A sparse file too large for any allocation here; never read.
    const std::string path = dir.Write("huge", std::string());
    const uint64_t size = uint64_t(15) << 40;
    std::error_code sizeError;
    std::filesystem::resize_file(path, size, sizeError);
    if (sizeError) GTEST_SKIP() << "this file system holds no sparse file of 15 TiB";
    // This asks for the same amount as the file's size to learn whether malloc can fail here at
    // all; where it succeeds, the no-memory path cannot be reached and the test is skipped.
    void* probe = std::malloc(size_t(size));
    if (probe != nullptr) {
        std::free(probe);
        GTEST_SKIP() << "this machine lends 15 TiB";
    }
    const Outcome outcome = Verify(path);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{"memory malloc error!"});
    EXPECT_FALSE(Contains(outcome.trace, kReadOk));
}

TEST_F(ImageVerifyTest, ValidatorKeepsNoRecordBetweenCalls) {
    const std::string good = Write(SoundRecipe());
    ImageRecipe badRecipe = SoundRecipe();
    badRecipe.segments[0].type = 0x33;
    const std::string bad = Write(badRecipe);
    // Good, bad, good in one process: the second call must not inherit the acceptance, nor the
    // third the rejection.
    EXPECT_EQ(Verify(good).result, 1);
    EXPECT_EQ(Verify(bad).result, 0);
    EXPECT_EQ(Verify(good).result, 1);
}

}  // namespace
