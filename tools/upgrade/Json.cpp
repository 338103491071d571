#include "upgrade/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cli {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8Length(const std::string& text, size_t i) {
    // Bytes are compared unsigned; a plain char may be negative from 0x80 up.
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters,
    // and leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off at the end of the text is refused without
    // reading past it.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // `min` refuses overlong forms: E0 80 80 decodes to 0, below 0x800. The other tests refuse F4
    // 90 80 80 (0x110000) and the surrogates, such as ED A0 80 (0xD800).
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendEscaped(std::string& out, uint8_t c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", unsigned(c));
    out += code;
}

// Expects a valid code point; Escape has already joined or refused surrogates. U+20AC takes the
// third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

class Reader {
  public:
    explicit Reader(const std::string& text) : m_text(text) {}

    // Reads the whole text as one object, so anything but blanks after the closing brace fails. A
    // repeated key keeps its last value, and a trailing comma fails because String finds no quote
    // after it.
    bool Object(JsonFields& fields) {
        if (!Take('{')) return false;
        if (Take('}')) return AtEnd();
        do {
            // Fresh for each member, since String appends to what it is given.
            std::string key;
            JsonValue value;
            if (!String(key) || !Take(':') || !Value(value)) return false;
            fields[key] = value;
        } while (Take(','));
        return Take('}') && AtEnd();
    }

  private:
    void SkipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }
    bool Take(char c) {
        SkipBlanks();
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    bool AtEnd() {
        SkipBlanks();
        return m_at == m_text.size();
    }
    // Moves on only when the whole word matches and skips no blanks. It does not look at what
    // follows: in "truex" it takes "true", and the leftover x then fails in Object.
    bool Word(const char* word) {
        const std::string w = word;
        if (m_text.compare(m_at, w.size(), w) != 0) return false;
        m_at += w.size();
        return true;
    }
    bool Hex4(uint32_t& code) {
        if (m_at + 4 > m_text.size()) return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_at++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code * 16 + uint32_t(digit);
        }
        return true;
    }
    bool Escape(std::string& out) {
        if (m_at >= m_text.size()) return false;
        const char c = m_text[m_at++];
        // The two strings run in parallel: the character at index k of `plain` stands for the one
        // at index k of `meant`.
        const char* plain = "\"\\/bfnrt";
        const char* meant = "\"\\/\b\f\n\r\t";
        for (int k = 0; plain[k] != '\0'; ++k) {
            if (c == plain[k]) {
                out += meant[k];
                return true;
            }
        }
        uint32_t code = 0;
        if (c != 'u' || !Hex4(code)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {  // a surrogate pair
            uint32_t low = 0;
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, code);
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') return true;
            // JSON allows control characters in a string only as escapes, so a raw line break
            // fails here.
            if (uint8_t(c) < 0x20) return false;
            if (c == '\\') {
                if (!Escape(out)) return false;
            } else {
                out += c;
            }
        }
        return false;
    }
    bool Number(JsonValue& value) {
        // Collects every character a number may hold and leaves the check to strtod, which must
        // use them all: "1-2" stops at the minus and fails. A nested "{" or "[" collects nothing
        // and fails as empty text.
        const size_t start = m_at;
        while (m_at < m_text.size() &&
               std::string("+-0123456789.eE").find(m_text[m_at]) != std::string::npos) {
            ++m_at;
        }
        value.text = m_text.substr(start, m_at - start);
        char* end = nullptr;
        value.number = std::strtod(value.text.c_str(), &end);
        value.kind = JsonValue::Kind::Number;
        return !value.text.empty() && *end == '\0';
    }
    bool Value(JsonValue& value) {
        SkipBlanks();
        if (m_at >= m_text.size()) return false;
        const char c = m_text[m_at];
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        if (Word("true") || Word("false")) {
            value.kind = JsonValue::Kind::Bool;
            value.flag = c == 't';
            return true;
        }
        if (Word("null")) {
            value.kind = JsonValue::Kind::Null;
            return true;
        }
        return Number(value);
    }

    const std::string& m_text;
    size_t m_at = 0;
};

}  // namespace

// Each byte that starts no well-formed sequence becomes one U+FFFD, and reading resumes at the
// next byte. E4 B8 followed by a quote thus gives two replacements and an escaped quote; the quote
// is not swallowed.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
            AppendEscaped(out, c);
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else if (const size_t length = Utf8Length(text, i); length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out + "\"";
}

// Starts a member, with a comma unless it is the first; the calling method must append the value
// right after.
void JsonObject::Key(const char* key) {
    if (!m_body.empty()) m_body += ",";
    m_body += JsonString(key) + ":";
}

JsonObject& JsonObject::Text(const char* key, const std::string& value) {
    Key(key);
    m_body += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Number(const char* key, int64_t value) {
    Key(key);
    m_body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Decimal(const char* key, double value) {
    Key(key);
    char text[64];
    // JSON has no form for NaN or infinity, so they are written as 0.000.
    std::snprintf(text, sizeof text, "%.3f", std::isfinite(value) ? value : 0.0);
    m_body += text;
    return *this;
}

JsonObject& JsonObject::Flag(const char* key, bool value) {
    Key(key);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(const char* key) {
    Key(key);
    m_body += "null";
    return *this;
}

// Clears `fields` first; on false it may still hold the members read before the error.
bool ParseJsonObject(const std::string& line, JsonFields& fields) {
    fields.clear();
    return Reader(line).Object(fields);
}

}  // namespace cli
