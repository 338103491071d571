// The command line's texts: the language a locale chooses, one text per id in each language,
// and the arguments put in their places.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "upgrade/Texts.h"

namespace {

using cli::Language;
using cli::TextId;

// The other tests here read the English texts.
class EnglishTexts : public testing::Environment {
  public:
    void SetUp() override { cli::SetLanguage(Language::English); }
};
// Registered during static initialization, so its SetUp has run before the first test starts;
// googletest owns the object and deletes it.
testing::Environment* const kEnglishTexts = testing::AddGlobalTestEnvironment(new EnglishTexts);

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language language;
};

// Looks at LC_ALL, then LC_MESSAGES, then LANG, and the first one neither null nor empty decides
// alone: with "C" in LC_ALL, the two zh_CN values behind it still give English. A locale that is
// neither English nor C or POSIX, such as de_DE, falls back to Chinese.
TEST(Texts, TheFirstLocaleVariableSetChoosesAndChineseIsTheDefault) {
    const LocaleCase cases[] = {
        {nullptr, nullptr, nullptr, Language::Chinese},
        {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
        {nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, nullptr, "C.UTF-8", Language::English},
        {nullptr, nullptr, "POSIX", Language::English},
        {nullptr, nullptr, "de_DE.UTF-8", Language::Chinese},
        {"", "", "en_GB", Language::English},  // empty is unset
        {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", Language::Chinese},
        {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English},
        {"zh_CN.UTF-8", "C", "en_US", Language::Chinese},
    };
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(cli::LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(Texts, EveryTextHasBothLanguagesAndTheSameArguments) {
    // Walks the ids as numbers from 0, so Count_ has to stay behind the last real id for each text
    // to be checked.
    for (int id = 0; id < int(TextId::Count_); ++id) {
        cli::SetLanguage(Language::English);
        const std::string english = cli::Text(TextId(id));
        cli::SetLanguage(Language::Chinese);
        const std::string chinese = cli::Text(TextId(id));
        EXPECT_FALSE(english.empty()) << id;
        EXPECT_NE(english, chinese) << id;
        auto places = [](const std::string& text) {
            size_t n = 0;
            // Steps past both braces of a match: "card {}: " counts 1, and a text without places
            // counts 0.
            for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + 2))
                ++n;
            return n;
        };
        EXPECT_EQ(places(english), places(chinese)) << id;
        EXPECT_EQ(english.back() == '\n', chinese.back() == '\n') << id;
    }
    // The loop ends with Chinese set, and the setting outlives this test, so English is put back
    // for the tests that run after it.
    cli::SetLanguage(Language::English);
}

TEST(Texts, ArgumentsGoInTheirPlacesInOrder) {
    cli::SetLanguage(Language::Chinese);
    // Both languages take the same list, so a translation has to name card, time and exit code in
    // that order.
    EXPECT_EQ(cli::Text(TextId::CardFailed, {"2", "0:05", "1"}),
              "第2张卡: 失败, 用时0:05, 退出码 1");
    cli::SetLanguage(Language::English);
    EXPECT_EQ(cli::Text(TextId::CardFailed, {"2", "0:05", "1"}),
              "card 2: failed in 0:05, exit code 1");
    EXPECT_EQ(cli::Text(TextId::CardPrefix, {"7"}), "card 7: ");
    // Too few arguments leave the rest of the places as they are.
    EXPECT_EQ(cli::Text(TextId::CardPrefix, {}), "card {}: ");
}

}  // namespace
