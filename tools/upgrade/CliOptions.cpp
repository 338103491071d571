#include "upgrade/CliOptions.h"

#include "options/NumberText.h"
#include "platform/Files.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

constexpr uint32_t kMaxCount = 1000000;

struct Arg {
    std::string name;
    std::string value;
    bool hasValue = false;  // "--name=value"
};

// Splits at the first equals sign, so "--data-dir=/a=b" gives the value "/a=b". "--count=" has a
// value, an empty one, and does not take the next argument. Text without a leading "--" stays
// whole: "-h=1" ends up as an unknown option.
Arg Split(const std::string& text) {
    const size_t equals = text.find('=');
    if (text.rfind("--", 0) != 0 || equals == std::string::npos) return {text, "", false};
    return {text.substr(0, equals), text.substr(equals + 1), true};
}

// Base 10 makes "010" ten rather than eight. Zero is refused because a count of 0 in CliOptions
// means no limit.
bool ParseCount(const std::string& text, uint32_t& count) {
    unsigned long value = 0;
    if (!tooloptions::ParseNumber(text, kMaxCount, value, 10) || value == 0) return false;
    count = uint32_t(value);
    return true;
}

struct Flag {
    const char* name;
    // A pointer to member, so that a new on/off option needs a table row and no code in
    // ApplyOption.
    bool CliOptions::*field;
};

const Flag kFlags[] = {
    {"--help", &CliOptions::help},       {"-h", &CliOptions::help},
    {"--version", &CliOptions::version}, {"--list", &CliOptions::list},
    {"--json", &CliOptions::json},       {"--quiet", &CliOptions::quiet},
    {"--trace", &CliOptions::trace},     {"--repeat", &CliOptions::repeat},
    {"--station", &CliOptions::station},
};

const Flag* FindFlag(const std::string& name) {
    for (const Flag& flag : kFlags) {
        if (name == flag.name) return &flag;
    }
    return nullptr;
}

// The answer options: a second, different one is a contradiction.
bool SetAnswer(DateAnswer answer, CliOptions& o, std::string& error) {
    // Repeating the same answer is fine; Ask means that none was given yet.
    if (o.dateAnswer != DateAnswer::Ask && o.dateAnswer != answer) {
        error = "--yes and --no contradict each other";
        return false;
    }
    o.dateAnswer = answer;
    return true;
}

bool SetUsbPort(const std::string& value, CliOptions& o, std::string& error) {
    if (value.empty()) {
        error = Text(TextId::UsbPortWanted);
        return false;
    }
    o.stationPorts.push_back(value);  // one upgrade takes one; checked once all are read
    o.usbPort = value;
    return true;
}

bool SetSlots(const std::string& value, CliOptions& o, std::string& error) {
    unsigned long slots = 0;
    if (!tooloptions::ParseNumber(value, 8, slots, 10) || slots == 0) {
        error = Text(TextId::SlotsWanted, {value});
        return false;
    }
    o.slots = int(slots);
    return true;
}

std::string CheckDataDir(const std::string& dir) {
    const platform::FileKind kind = platform::ExamineFile(dir).kind;
    if (kind == platform::FileKind::Missing || kind == platform::FileKind::Unknown) {
        return "--data-dir " + dir + ": no such folder";
    }
    if (kind != platform::FileKind::Folder) return "--data-dir " + dir + ": not a folder";
    return "";
}

// One option at args[i] (moving i past its value); false with `error` set.
bool ApplyOption(const std::vector<std::string>& args, size_t& i, CliOptions& o,
                 std::string& error) {
    const Arg arg = Split(args[i]);
    if (arg.name.empty() || arg.name[0] != '-') {
        error = "unexpected argument \"" + arg.name + "\": the tool takes options only";
        return false;
    }
    const bool answer = arg.name == "--yes" || arg.name == "--no";
    if (const Flag* flag = FindFlag(arg.name); flag != nullptr || answer) {
        if (arg.hasValue) {
            error = arg.name + " takes no value";
            return false;
        }
        if (flag != nullptr) {
            o.*flag->field = true;
            return true;
        }
        return SetAnswer(arg.name == "--yes" ? DateAnswer::Yes : DateAnswer::No, o, error);
    }
    if (arg.name != "--data-dir" && arg.name != "--count" && arg.name != "--usb-port" &&
        arg.name != "--log" && arg.name != "--slots") {
        error = "unknown option " + arg.name;
        return false;
    }
    std::string value = arg.value;
    if (!arg.hasValue) {
        if (i + 1 >= args.size()) {
            error = arg.name + " wants a value";
            return false;
        }
        value = args[++i];
    }
    if (arg.name == "--count") {
        if (!ParseCount(value, o.count)) {
            error = "--count wants a number of cards from 1 to " + std::to_string(kMaxCount) +
                    ", not \"" + value + "\"";
            return false;
        }
        o.repeat = true;
        return true;
    }
    if (arg.name == "--usb-port") return SetUsbPort(value, o, error);
    if (arg.name == "--slots") return SetSlots(value, o, error);
    if (arg.name == "--log") {
        o.logPath = value;
        if (value.empty()) error = Text(TextId::LogWanted);
        return !value.empty();
    }
    if (value.empty()) {
        error = "--data-dir wants a folder";
        return false;
    }
    o.dataDir = value;
    return true;
}

}  // namespace

ParseResult ParseCliOptions(const std::vector<std::string>& args) {
    ParseResult result;
    CliOptions& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!ApplyOption(args, i, o, result.error)) return result;
    }
    if (o.help || o.version) {
        result.ok = true;
        return result;
    }
    if (o.station && (o.list || (o.repeat && o.count == 0))) {
        result.error = Text(TextId::StationAlone);
        return result;
    }
    if (o.station) {
        o.repeat = false;  // --count counts the station's cards
        o.usbPort.clear();
    } else if (o.stationPorts.size() > 1) {
        result.error = Text(TextId::UsbPortOnce);
        return result;
    }
    if (o.list && o.repeat) {
        result.error = "--list does not go with --repeat or --count";
        return result;
    }
    if (o.list && !o.logPath.empty()) {
        result.error = Text(TextId::LogWithList);
        return result;
    }
    if (!o.dataDir.empty()) {
        result.error = CheckDataDir(o.dataDir);
        if (!result.error.empty()) return result;
    }
    result.ok = true;
    return result;
}

std::vector<std::string> ChildArguments(const CliOptions& options) {
    std::vector<std::string> args = {"--json", "--quiet"};
    if (options.trace) args.push_back("--trace");
    if (!options.dataDir.empty()) args.insert(args.end(), {"--data-dir", options.dataDir});
    if (!options.usbPort.empty()) args.insert(args.end(), {"--usb-port", options.usbPort});
    if (options.dateAnswer == DateAnswer::Yes) args.push_back("--yes");
    if (options.dateAnswer == DateAnswer::No) args.push_back("--no");
    return args;
}

const char* HelpText() {
    return Text(TextId::Help);
}

}  // namespace cli
