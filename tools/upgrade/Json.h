#pragma once
// The event lines of --json: one flat JSON object a line, and the reader the station uses on
// its children's lines.

#include <cstdint>
#include <map>
#include <string>

namespace cli {

// `text` as a JSON string literal, quotes included. Control characters, quotes and
// backslashes are escaped; bytes that are not UTF-8 become U+FFFD, so the line stays valid
// JSON whatever a card sends.
std::string JsonString(const std::string& text);

// One object, built key by key in order.
class JsonObject {
  public:
    JsonObject& Text(const char* key, const std::string& value);
    JsonObject& Number(const char* key, int64_t value);
    JsonObject& Decimal(const char* key, double value);  // finite; three decimals
    JsonObject& Flag(const char* key, bool value);
    JsonObject& Null(const char* key);
    // "{...}", no line end.
    std::string Line() const { return "{" + m_body + "}"; }

  private:
    void Key(const char* key);
    std::string m_body;
};

struct JsonValue {
    enum class Kind { String, Number, Bool, Null };
    Kind kind = Kind::Null;
    std::string text;  // String: the text; Number: as written
    double number = 0;
    bool flag = false;
};
using JsonFields = std::map<std::string, JsonValue>;

// Reads one flat object (string, number, true, false and null values). False for anything
// else, including nested objects and arrays.
bool ParseJsonObject(const std::string& line, JsonFields& fields);

}  // namespace cli
