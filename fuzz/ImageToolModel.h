#pragma once
// A plain reading of kr9300e-image's command line, for the image tool's fuzz target to hold the
// tool against: which command a list of arguments asks for, whether the options are well
// formed, and which files the command then reads and writes. Written from the usage text, not
// from the tool's code.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "imagetool/ImageBuilder.h"

namespace fuzz {

enum class ToolCommand { Usage, Help, Version, Create, Info };

struct ToolCall {
    ToolCommand command = ToolCommand::Usage;
    // Create: the image the options describe (segment data not yet read) and its files.
    imagetool::ImageRecipe recipe;
    std::vector<std::pair<int, std::string>> segmentFiles;
    std::string output;
    // Info: the file.
    std::string image;
};

// A whole number: decimal, or with C's bases also 0x hexadecimal and 0 octal; no sign, no
// blanks, at most `max`.
inline bool ModelNumber(const std::string& text, uint64_t max, bool cBases, uint64_t& value) {
    if (text.empty()) return false;
    unsigned base = 10;
    size_t at = 0;
    if (cBases && text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
        if (text.size() == 2) return false;
    } else if (cBases && text[0] == '0') {
        base = 8;
    }
    uint64_t total = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        unsigned digit = 99;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        if (digit >= base) return false;
        total = total * base + digit;
        if (total > max) return false;  // also stops before the sum could wrap
    }
    value = total;
    return true;
}

// YEAR-MONTH-DAY in decimal, a day that the Gregorian calendar has, year 1 to 65535.
inline bool ModelDate(const std::string& text, imagetool::ImageRecipe& recipe) {
    const size_t first = text.find('-');
    if (first == std::string::npos) return false;
    const size_t second = text.find('-', first + 1);
    if (second == std::string::npos) return false;
    uint64_t year = 0, month = 0, day = 0;
    if (!ModelNumber(text.substr(0, first), 65535, false, year) ||
        !ModelNumber(text.substr(first + 1, second - first - 1), 12, false, month) ||
        !ModelNumber(text.substr(second + 1), 31, false, day)) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const uint64_t monthDays[13] = {0,  31, leap ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31,
                                    30, 31};
    if (year == 0 || month == 0 || day == 0 || day > monthDays[month]) return false;
    recipe.year = uint16_t(year);
    recipe.month = uint8_t(month);
    recipe.day = uint8_t(day);
    return true;
}

inline bool ModelCreateOption(const std::string& name, const std::string& value, ToolCall& call,
                              std::set<std::string>& given) {
    const std::string key = name == "-o" ? "--output" : name;
    if (key == "--segment") {
        const size_t equals = value.find('=');
        uint64_t entry = 0;
        if (equals == std::string::npos || equals + 1 == value.size() ||
            !ModelNumber(value.substr(0, equals), 8, false, entry)) {
            return false;
        }
        for (const auto& segment : call.segmentFiles) {
            if (segment.first == int(entry)) return false;
        }
        call.segmentFiles.emplace_back(int(entry), value.substr(equals + 1));
        return true;
    }
    if (key != "--output" && key != "--date" && key != "--version" && key != "--kind") return false;
    if (!given.insert(key).second) return false;
    if (key == "--output") {
        call.output = value;
        return !value.empty();
    }
    if (key == "--date") return ModelDate(value, call.recipe);
    if (key == "--version") {
        for (const char c : value) {
            if (c < 0x20 || c > 0x7E) return false;
        }
        call.recipe.version = value;
        return value.size() <= 10;
    }
    uint64_t kind = 0;
    if (!ModelNumber(value, 255, true, kind)) return false;
    call.recipe.kind = uint8_t(kind);
    return true;
}

inline ToolCall ModelCreate(const std::vector<std::string>& args) {
    ToolCall call;
    std::set<std::string> given;
    for (size_t i = 1; i < args.size(); i += 2) {
        if (args[i] == "--help" || args[i] == "-h") {
            call.command = ToolCommand::Help;
            return call;
        }
        if (i + 1 >= args.size() || !ModelCreateOption(args[i], args[i + 1], call, given))
            return ToolCall{};
    }
    if (call.output.empty()) return ToolCall{};
    call.command = ToolCommand::Create;
    return call;
}

inline ToolCall ModelToolCall(const std::vector<std::string>& args) {
    ToolCall call;
    if (args.empty()) return call;
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        call.command = ToolCommand::Help;
    } else if (args[0] == "--version") {
        call.command = ToolCommand::Version;
    } else if (args[0] == "create") {
        call = ModelCreate(args);
    } else if (args[0] == "info" && args.size() == 2) {
        const bool help = args[1] == "--help" || args[1] == "-h";
        call.command = help ? ToolCommand::Help : ToolCommand::Info;
        call.image = args[1];
    }
    return call;
}

}  // namespace fuzz
