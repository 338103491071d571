// The build-date rule: which dates ask, the question's text, and what each answer does.

#include "ImageVerifyFixture.h"

namespace {

using imagetool::ImageRecipe;

// One row pairs a date with the exact question it must raise; the rows sit on both sides of
// 2005-06-20, the first date that passes unasked.
struct DateCase {
    uint16_t year;
    uint8_t month, day;
    const char* question;  // null: no question
};

TEST_F(ImageVerifyTest, OldDatesAskAndOthersDoNot) {
    // The rows catch a rule that compares the fields separately instead of year, then month, then
    // day: 2006-01-01 has a smaller month and day than 2005-06-20 yet is newer, and 2004-12-31 has
    // larger ones yet is older.
    const DateCase cases[] = {
        {2005, 6, 20, nullptr},
        {2005, 6, 21, nullptr},
        {2005, 7, 1, nullptr},
        {2006, 1, 1, nullptr},
        {2005, 6, 19, "版本时间2005年6月19日"},
        {2005, 5, 31, "版本时间2005年5月31日"},
        {2004, 12, 31, "版本时间2004年12月31日"},
        {0, 0, 0, "版本时间0年0月0日"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day));
        ImageRecipe recipe = SoundRecipe();
        recipe.year = c.year;
        recipe.month = c.month;
        recipe.day = c.day;
        const Outcome outcome = Verify(recipe);
        EXPECT_EQ(outcome.result, 1);  // OK, the recorder's default answer, goes on
        if (c.question == nullptr) {
            EXPECT_TRUE(outcome.dates.empty());
        } else {
            EXPECT_EQ(outcome.dates, std::vector<std::string>{c.question});
        }
    }
}

ImageRecipe OldRecipe() {
    ImageRecipe recipe;
    recipe.year = 2005;
    recipe.month = 6;
    recipe.day = 19;
    recipe.segments.push_back({0, std::vector<uint8_t>(50, 1)});
    return recipe;
}

TEST_F(ImageVerifyTest, CancelRejectsAtOnce) {
    // The answer must be queued before Verify runs; otherwise the recorder's default OK would
    // apply and the type check would reject the image instead.
    window.QueueDateAnswer(false);
    ImageRecipe recipe = OldRecipe();
    recipe.segments[0].type = 0x44;  // would fail later; Cancel decides first
    const Outcome outcome = Verify(recipe);
    ExpectRejected(outcome, kDateTrace, kFileError);
    EXPECT_FALSE(Contains(outcome.trace, kTypeTrace));
    // The question comes after the CRC step.
    EXPECT_LT(outcome.trace.find(kReadOk), outcome.trace.find("date question"));
}

TEST_F(ImageVerifyTest, OkGoesOnToTheTypeAndLengthChecks) {
    window.QueueDateAnswer(true);
    ImageRecipe recipe = OldRecipe();
    recipe.segments[0].type = 0x44;
    const Outcome outcome = Verify(recipe);
    ExpectRejected(outcome, kTypeTrace, kTypeError);
    // One recorded question shows that the type error came after the answer, not in place of the
    // question.
    EXPECT_EQ(outcome.dates.size(), 1u);
    EXPECT_FALSE(Contains(outcome.trace, kDateTrace));
}

TEST_F(ImageVerifyTest, RrloadRuleComesBeforeTheDateQuestion) {
    ImageRecipe recipe = OldRecipe();
    // Kind 3 together with entry 2 breaks the rrload rule while the date is old as well, so the
    // empty question list shows which check ran first.
    recipe.kind = 3;
    recipe.segments.push_back({2, {9}});
    const Outcome outcome = Verify(recipe);
    ExpectRejected(outcome, kRrloadTrace, kFileError);
    EXPECT_TRUE(outcome.dates.empty());
}

}  // namespace
