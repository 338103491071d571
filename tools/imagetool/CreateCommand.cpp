#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ImageFormat.h"
#include "imagetool/ImageBuilder.h"
#include "imagetool/ImageToolCommands.h"
#include "imagetool/InputFile.h"
#include "options/NumberText.h"

namespace imagetool {
namespace {

using tooloptions::ParseNumber;

struct CreateOptions {
    std::string output;
    // Starts with ImageRecipe's defaults, which stand for each option not given. Its segments stay
    // empty until RunCreate has loaded the files.
    ImageRecipe recipe;
    std::vector<std::pair<int, std::string>> segmentFiles;  // entry, file
    std::set<std::string> given;                            // the options taken once
};

class CreateParser {
  public:
    // Keeps references only: the console and the options must outlive the parser.
    CreateParser(const Console& console, CreateOptions& options)
        : m_console(console), m_options(options) {}

    // False after saying what is wrong.
    bool Option(const std::string& name, const std::string& value);

  private:
    bool Date(const std::string& value);
    bool Version(const std::string& value);
    bool Segment(const std::string& value);
    // The result is false in each case, so that a check can report and leave in one `return
    // Fail(...)`.
    bool Fail(const std::string& text) {
        std::fprintf(m_console.err, "kr9300e-image create: %s\n", text.c_str());
        return false;
    }

    const Console& m_console;
    CreateOptions& m_options;
};

// Gregorian rule: 2000 is a leap year because 400 divides it, 1900 is not.
bool IsLeapYear(unsigned long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; Date checks that first.
unsigned long DaysInMonth(unsigned long year, unsigned long month) {
    constexpr unsigned long kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool CreateParser::Date(const std::string& value) {
    const size_t first = value.find('-');
    // Without a first dash, npos is carried over, so one test of `second` covers both missing
    // dashes. For 2009-03-24 the dashes are at 4 and 7, and the month is the 2 characters from 5.
    const size_t second = first == std::string::npos ? first : value.find('-', first + 1);
    unsigned long year = 0, month = 0, day = 0;
    // Decimal only: a day written 09 is nine.
    if (second == std::string::npos || !ParseNumber(value.substr(0, first), 0xFFFF, year, 10) ||
        !ParseNumber(value.substr(first + 1, second - first - 1), 0xFF, month, 10) ||
        !ParseNumber(value.substr(second + 1), 0xFF, day, 10)) {
        return Fail("--date wants YEAR-MONTH-DAY, e.g. 2009-03-24");
    }
    // The order matters: the month's range is tested before DaysInMonth uses it as an index. Past
    // this test the month and day fit the one-byte fields they are cast to.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return Fail("--date " + value + " is no date (YEAR 1 to 65535, MONTH 1 to 12, a DAY " +
                    "of that month)");
    }
    m_options.recipe.year = uint16_t(year);
    m_options.recipe.month = uint8_t(month);
    m_options.recipe.day = uint8_t(day);
    return true;
}

bool CreateParser::Version(const std::string& value) {
    bool printable = true;
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7E. An empty version passes.
    for (const char c : value) printable = printable && c >= 0x20 && c <= 0x7E;
    // One byte of the field is kept for the closing NUL. BuildHeader would cut a longer text
    // without a word, so it is refused here.
    if (value.size() > image::kVersionSize - 1 || !printable) {
        return Fail("--version holds at most " + std::to_string(image::kVersionSize - 1) +
                    " printable ASCII characters");
    }
    m_options.recipe.version = value;
    return true;
}

// Splits at the first equals sign, so the file name may hold others: 2=a=b.bin means entry 2 and
// file a=b.bin.
bool CreateParser::Segment(const std::string& value) {
    const size_t equals = value.find('=');
    unsigned long entry = 0;
    if (equals == std::string::npos || equals + 1 == value.size() ||
        !ParseNumber(value.substr(0, equals), image::kEntryCount - 1, entry, 10)) {
        return Fail("--segment wants ENTRY=FILE, ENTRY 0 to 8");
    }
    // BuildImage would quietly keep only the last segment of an entry, so a repeat is refused
    // here.
    for (const auto& [given, file] : m_options.segmentFiles) {
        if (given == int(entry)) return Fail("entry " + std::to_string(entry) + " given twice");
    }
    m_options.segmentFiles.emplace_back(int(entry), value.substr(equals + 1));
    return true;
}

bool CreateParser::Option(const std::string& name, const std::string& value) {
    // Both spellings share one key, so -o together with --output counts as a repeat. Messages
    // still show the name as typed.
    const std::string key = name == "-o" ? "--output" : name;
    static const std::set<std::string> kKnown = {"--output", "--date", "--version", "--kind",
                                                 "--segment"};
    if (kKnown.count(key) == 0)
        return Fail("unknown option '" + name + "' (kr9300e-image create --help)");
    // insert().second is false when the key was there already. --segment is exempt because it
    // comes once for each entry.
    if (key != "--segment" && !m_options.given.insert(key).second)
        return Fail(name + " given twice");
    if (key == "--output") {
        m_options.output = value;
        return !value.empty() || Fail(name + " wants a file name");
    }
    if (key == "--date") return Date(value);
    if (key == "--version") return Version(value);
    if (key == "--kind") {
        unsigned long kind = 0;
        if (!ParseNumber(value, 0xFF, kind)) return Fail("--kind wants 0 to 255");
        m_options.recipe.kind = uint8_t(kind);
        return true;
    }
    // Only --segment is left at this point. A name added to kKnown needs its own branch above, or
    // its value would be read as a segment.
    return Segment(value);
}

// Every option is checked before any file is read. An exit code when the command ends here.
std::optional<int> ParseCreateOptions(const std::vector<std::string>& args, const Console& console,
                                      CreateOptions& options) {
    CreateParser parser(console, options);
    // Help is recognised only where an option name is due: in `-o --help` the second word is the
    // file name. Pairs before a help option are still checked, and a bad one ends the command
    // first.
    for (size_t i = 0; i < args.size(); i += 2) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs("Usage:\n", console.out);
            PrintCreateUsage(console.out);
            return kExitOk;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(console.err, "kr9300e-image create: '%s' wants a value\n",
                         args[i].c_str());
            return kExitUsage;
        }
        if (!parser.Option(args[i], args[i + 1])) return kExitUsage;
    }
    // Nothing else is required: with no --segment the image is built without any records.
    if (options.output.empty()) {
        std::fputs("kr9300e-image create: -o FILE is required\n", console.err);
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace

int RunCreate(const std::vector<std::string>& args, const Console& console) {
    CreateOptions options;
    if (const std::optional<int> ended = ParseCreateOptions(args, console, options)) return *ended;
    for (const auto& [entry, file] : options.segmentFiles) {
        SegmentRecipe segment;
        segment.entry = entry;
        std::string error;
        if (!LoadFile(file, kLargestSegment, segment.data, error)) {
            std::fprintf(console.err, "kr9300e-image create: segment %d: %s\n", entry,
                         error.c_str());
            return kExitFailed;
        }
        options.recipe.segments.push_back(std::move(segment));
    }
    const std::vector<uint8_t> bytes = BuildImage(options.recipe);
    std::string error;
    if (!WriteFile(options.output, bytes, error)) {
        std::fprintf(console.err, "kr9300e-image create: cannot write %s: %s\n",
                     options.output.c_str(), error.c_str());
        return kExitFailed;
    }
    // The CRC is read back from the last two bytes, where BuildImage left it low byte first.
    std::fprintf(console.out, "wrote %s: %zu bytes, %zu segments, CRC 0x%04X\n",
                 options.output.c_str(), bytes.size(), options.recipe.segments.size(),
                 image::ReadLe16(&bytes[bytes.size() - 2]));
    return kExitOk;
}

}  // namespace imagetool
