// The JSON lines: every text escaped so that an independent parser reads it back as it was,
// whatever bytes a card or a file name holds; and the station's reader of its children's lines.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "upgrade/Json.h"

namespace {

using cli::JsonFields;
using cli::JsonObject;
using cli::JsonString;
using cli::JsonValue;

struct TextCase {
    std::string text;
    std::string literal;  // what JsonString gives
};

class JsonStringCase : public testing::TestWithParam<TextCase> {};

TEST_P(JsonStringCase, IsEscapedAndReadsBackAsTheText) {
    const std::string literal = JsonString(GetParam().text);
    EXPECT_EQ(literal, GetParam().literal);
    const nlohmann::json parsed = nlohmann::json::parse(literal);
    EXPECT_EQ(parsed.get<std::string>(), GetParam().text);

    JsonFields fields;
    ASSERT_TRUE(cli::ParseJsonObject("{\"t\":" + literal + "}", fields));
    EXPECT_EQ(fields["t"].text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonStringCase,
                         testing::Values(TextCase{"", "\"\""}, TextCase{"plain", "\"plain\""},
                                         TextCase{"固件升级完成.\r\n请重新插拔数据卡!",
                                                  "\"固件升级完成.\\r\\n请重新插拔数据卡!\""},
                                         TextCase{"error：1a", "\"error：1a\""},
                                         TextCase{"say \"hi\" \\ back",
                                                  "\"say \\\"hi\\\" \\\\ back\""},
                                         TextCase{std::string("\0\x01\x1b[2J\t\b\f\x7f", 10),
                                                  "\"\\u0000\\u0001\\u001b[2J\\t\\b\\f\\u007f\""},
                                         TextCase{"😀 four bytes", "\"😀 four bytes\""}));

TEST(JsonString, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // A lone continuation byte, a cut sequence, an overlong slash, a surrogate, 0xFF.
    const std::string text = "a\x80z\xE4\xB8 \xC0\xAF \xED\xA0\x80 \xFF";
    const nlohmann::json parsed = nlohmann::json::parse(JsonString(text));
    EXPECT_EQ(parsed.get<std::string>(),
              "a\uFFFDz\uFFFD\uFFFD \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD");
}

TEST(JsonObject, WritesOneObjectWithItsFieldsInOrder) {
    const std::string line = JsonObject()
                                 .Text("event", "progress")
                                 .Number("percent", 42)
                                 .Number("sent", 3567001)
                                 .Decimal("bytesPerSecond", 812345.6789)
                                 .Flag("completed", false)
                                 .Null("version")
                                 .Line();
    EXPECT_EQ(line,
              "{\"event\":\"progress\",\"percent\":42,\"sent\":3567001,"
              "\"bytesPerSecond\":812345.679,\"completed\":false,\"version\":null}");
    const nlohmann::json parsed = nlohmann::json::parse(line);
    EXPECT_EQ(parsed["sent"], 3567001);

    JsonFields fields;
    ASSERT_TRUE(cli::ParseJsonObject(line, fields));
    EXPECT_EQ(fields["event"].kind, JsonValue::Kind::String);
    EXPECT_EQ(fields["percent"].number, 42);
    EXPECT_EQ(fields["completed"].kind, JsonValue::Kind::Bool);
    EXPECT_FALSE(fields["completed"].flag);
    EXPECT_EQ(fields["version"].kind, JsonValue::Kind::Null);
}

TEST(ParseJsonObject, ReadsWhatAnotherWriterWritesToo) {
    nlohmann::json object;
    object["text"] = "升级进行中...\r\n请勿插拔数据卡";
    object["flag"] = true;
    object["n"] = -7;
    JsonFields fields;
    ASSERT_TRUE(cli::ParseJsonObject(object.dump(), fields));
    EXPECT_EQ(fields["text"].text, "升级进行中...\r\n请勿插拔数据卡");
    EXPECT_TRUE(fields["flag"].flag);
    EXPECT_EQ(fields["n"].number, -7);

    ASSERT_TRUE(cli::ParseJsonObject(R"( { "a" : "\u00e9\ud83d\ude00\/" } )", fields));
    EXPECT_EQ(fields["a"].text, "é😀/");
}

TEST(ParseJsonObject, RefusesWhatIsNotOneFlatObject) {
    JsonFields fields;
    for (const char* line :
         {"", "plain text", "{", "{\"a\":1", "{\"a\":1}x", "[1]", "{\"a\":[1]}", "{\"a\":{}}",
          "{\"a\":\"\x01\"}", "{\"a\":\"\\q\"}", "{\"a\":\"\\udc00\"}", "{\"a\":\"\\ud800\"}",
          "{a:1}", "{\"a\":}", "{\"a\":1,}", "{\"a\":tru}"}) {
        EXPECT_FALSE(cli::ParseJsonObject(line, fields)) << line;
    }
    EXPECT_TRUE(cli::ParseJsonObject("{}", fields));
    EXPECT_TRUE(fields.empty());
}

}  // namespace
