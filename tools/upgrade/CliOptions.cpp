#include "upgrade/CliOptions.h"

#include "options/NumberText.h"
#include "platform/Files.h"

namespace cli {
namespace {

constexpr char kHelp[] =
    R"(kr9300e-upgrade: upgrades the firmware of a KR9300E data card, as the DownLoad_Varro
window does, on a terminal, over SSH, from a script or card after card on a line.

It waits for the card, reads its hardware version, takes sumsang.cfg and datafile_s (2.00.00)
or hynix.cfg and datafile_h (2.10.00) from the program's folder, checks the image, switches the
card into download mode and sends it the image. Every step is a line with the time; every
message the window would show in a box is a line too, answered OK.

Usage: kr9300e-upgrade [options]
  --data-dir DIR   read the four files from DIR instead of the program's folder
  --yes, --no      the answer to "the image is older than 2005-06-20, go on?"; without either
                   it is asked on the terminal, and answered no when there is none
  --json           one JSON object a line on stdout for every event; the lines for people
                   go to stderr then
  --quiet          no lines for people (with --json: the events alone)
  --trace          add the hidden status line and the trace output
  --list           list the serial ports, mark the card's, and say why one cannot be opened
  --repeat         station mode: after each card, wait for the next one, until Ctrl-C
  --count N        station mode for N cards
  --help           this text
  --version        the tool's version

Ctrl-C ends the program at once, except while the image is being written to the card: then
the first Ctrl-C asks to press it again within a few seconds, since a card left half-written
may not start again.

Exit codes: 0 the upgrade completed, and also after the card's version could not be read or
is not supported and after an image CRC error (as the window); 1 any other failure; 2 a bad
command line; 129 the terminal went away; 130 ended by Ctrl-C. --list: 0 when a port of the
card is present and can be opened, 1 otherwise. Station mode: 0 only when every card
completed, else 1.
)";

constexpr uint32_t kMaxCount = 1000000;

struct Arg {
    std::string name;
    std::string value;
    bool hasValue = false;  // "--name=value"
};

Arg Split(const std::string& text) {
    const size_t equals = text.find('=');
    if (text.rfind("--", 0) != 0 || equals == std::string::npos) return {text, "", false};
    return {text.substr(0, equals), text.substr(equals + 1), true};
}

bool ParseCount(const std::string& text, uint32_t& count) {
    unsigned long value = 0;
    if (!tooloptions::ParseNumber(text, kMaxCount, value, 10) || value == 0) return false;
    count = uint32_t(value);
    return true;
}

struct Flag {
    const char* name;
    bool CliOptions::*field;
};

const Flag kFlags[] = {
    {"--help", &CliOptions::help},       {"-h", &CliOptions::help},
    {"--version", &CliOptions::version}, {"--list", &CliOptions::list},
    {"--json", &CliOptions::json},       {"--quiet", &CliOptions::quiet},
    {"--trace", &CliOptions::trace},     {"--repeat", &CliOptions::repeat},
};

const Flag* FindFlag(const std::string& name) {
    for (const Flag& flag : kFlags) {
        if (name == flag.name) return &flag;
    }
    return nullptr;
}

// The answer options: a second, different one is a contradiction.
bool SetAnswer(DateAnswer answer, CliOptions& o, std::string& error) {
    if (o.dateAnswer != DateAnswer::Ask && o.dateAnswer != answer) {
        error = "--yes and --no contradict each other";
        return false;
    }
    o.dateAnswer = answer;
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
    if (arg.name != "--data-dir" && arg.name != "--count") {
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
    if (o.list && o.repeat) {
        result.error = "--list does not go with --repeat or --count";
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
    if (options.dateAnswer == DateAnswer::Yes) args.push_back("--yes");
    if (options.dateAnswer == DateAnswer::No) args.push_back("--no");
    return args;
}

const char* HelpText() {
    return kHelp;
}

}  // namespace cli
