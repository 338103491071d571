// The JSON lines: every text escaped so that an independent parser reads it back as it was,
// whatever bytes a card or a file name holds, the keys in the order they were set; and the
// station's reading of its children's lines.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "station/ChildLine.h"
#include "upgrade/JsonOutput.h"

namespace {

using nlohmann::ordered_json;

struct TextCase {
    std::string text;
    std::string literal;  // the text's value in the line
};

class JsonLineText : public testing::TestWithParam<TextCase> {};

TEST_P(JsonLineText, IsEscapedAndReadsBackAsTheText) {
    const std::string line = cli::JsonLine({{"t", GetParam().text}});
    EXPECT_EQ(line, "{\"t\":" + GetParam().literal + "}");
    EXPECT_EQ(nlohmann::json::parse(line)["t"].get<std::string>(), GetParam().text);

    const station::ChildLine read(line);
    ASSERT_TRUE(read.IsEvent());
    EXPECT_EQ(read.Text("t"), GetParam().text);
}

// DEL (0x7f) is no control character to JSON: it stands as it is.
INSTANTIATE_TEST_SUITE_P(Texts, JsonLineText,
                         testing::Values(TextCase{"", "\"\""}, TextCase{"plain", "\"plain\""},
                                         TextCase{"固件升级完成.\r\n请重新插拔数据卡!",
                                                  "\"固件升级完成.\\r\\n请重新插拔数据卡!\""},
                                         TextCase{"error：1a", "\"error：1a\""},
                                         TextCase{"say \"hi\" \\ back",
                                                  "\"say \\\"hi\\\" \\\\ back\""},
                                         TextCase{std::string("\0\x01\x1b[2J\t\b\f\x7f", 10),
                                                  "\"\\u0000\\u0001\\u001b[2J\\t\\b\\f\x7f\""},
                                         TextCase{"😀 four bytes", "\"😀 four bytes\""}));

TEST(JsonLine, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // A lone continuation byte, a cut sequence, an overlong slash, a surrogate, 0xFF: one
    // U+FFFD for each byte that cannot start or go on a sequence, one for a cut sequence.
    const std::string text = "a\x80z\xE4\xB8 \xC0\xAF \xED\xA0\x80 \xFF";
    const nlohmann::json parsed = nlohmann::json::parse(cli::JsonLine({{"t", text}}));
    EXPECT_EQ(parsed["t"].get<std::string>(),
              "a\uFFFDz\uFFFD \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD");
}

TEST(JsonLine, WritesOneObjectWithItsFieldsInOrder) {
    ordered_json object = {{"event", "progress"}, {"percent", 42}};
    object["sent"] = 3567001;
    object["bytesPerSecond"] = 812345.6789;
    object["completed"] = false;
    object["version"] = nullptr;
    const std::string line = cli::JsonLine(object);
    EXPECT_EQ(line,
              "{\"event\":\"progress\",\"percent\":42,\"sent\":3567001,"
              "\"bytesPerSecond\":812345.6789,\"completed\":false,\"version\":null}");
    EXPECT_EQ(line.find('\n'), std::string::npos);

    const station::ChildLine read(line);
    EXPECT_EQ(read.kind, "progress");
    EXPECT_EQ(read.Number("percent", -1), 42);
    EXPECT_DOUBLE_EQ(read.Decimal("bytesPerSecond", -1), 812345.6789);
    EXPECT_EQ(read.Number("total", -1), -1);    // absent
    EXPECT_EQ(read.Text("completed"), "");      // no text
    EXPECT_EQ(read.Number("version", -1), -1);  // null: no number
}

TEST(ChildLine, ReadsWhatAnotherWriterWritesToo) {
    nlohmann::json object;
    object["event"] = "facts";
    object["atPort"] = "ttyUSB4";
    object["imageSize"] = 41000;
    object["imageCrc"] = "0x1a2b";
    object["text"] = "升级进行中...\r\n请勿插拔数据卡";
    const station::ChildLine read(object.dump());
    EXPECT_EQ(read.kind, "facts");
    EXPECT_EQ(read.Text("text"), "升级进行中...\r\n请勿插拔数据卡");
    const station::CardFacts facts = read.Facts();
    EXPECT_EQ(facts.atPort, "ttyUSB4");
    EXPECT_EQ(facts.imageSize, 41000u);
    EXPECT_EQ(facts.imageCrc, "0x1a2b");
    EXPECT_EQ(facts.downloadPort, "");

    EXPECT_EQ(station::ChildLine(R"( { "a" : "\u00e9\ud83d\ude00\/" } )").Text("a"), "é😀/");
}

TEST(ChildLine, WhatIsNotOneObjectIsNoEventAndKeepsItsText) {
    for (const char* text :
         {"", "plain text", "{", "{\"a\":1", "{\"a\":1}x", "[1]", "\"a\"", "{\"a\":\"\x01\"}",
          "{\"a\":\"\\q\"}", "{\"a\":\"\\udc00\"}", "{\"a\":\"\\ud800\"}", "{a:1}", "{\"a\":}",
          "{\"a\":1,}", "{\"a\":tru}"}) {
        const station::ChildLine line(text);
        EXPECT_FALSE(line.IsEvent()) << text;
        EXPECT_EQ(line.raw, text);
        EXPECT_EQ(line.kind, "");
    }
    EXPECT_TRUE(station::ChildLine("{}").IsEvent());
}

}  // namespace
