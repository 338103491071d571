#include "demo/DemoOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "cardsim/OptionText.h"
#include "common/CardInterface.h"

namespace demo {
namespace {

using cardsim::ParseDelay;
using cardsim::ParseNumber;
using cardsim::ParseReply;
using cardsim::ParseScriptEntry;
using cardsim::ParseVersionReplyStyle;
using cardsim::Unescape;

// A raw string, so the backslashes in the --raw-reply line print as they stand. It is written by
// hand apart from the option table: a new option has to be added in both places.
constexpr char kHelp[] =
    R"(DownLoad_Varro_demo: the KR9300E upgrade tool's window and core on a simulated card.

It runs a whole upgrade the way the real program does, with sumsang.cfg, hynix.cfg,
datafile_s and datafile_h from its own folder, against a simulated card on pty pairs.
Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs offscreen: every message
box goes to stderr and is answered OK, and a grab of the window at each step is saved into a
folder it names on stderr. It ends with the program's exit code.

Usage: DownLoad_Varro_demo [options]
  --help                   this text
  --version TEXT           the card's hardware version (default 2.00.00; 2.10.00 is hynix)
  --data-dir DIR           take the configuration files and images from DIR
  --grabs DIR              save the grabs of the window into DIR
  --offscreen              no window on the screen, even with a display
  --auto                   answer every box OK (and the date question) without a person
  --date-answer ok|cancel  the automatic answer to the date question (default ok)
  --time-scale F           every pause of the tool and the card times F (default 1)
  --close-after-ms N       close the window after N ms (real time), as a user would
  --close-after-step TEXT  count those N ms from the first step (main label or box) whose
                           text holds TEXT, rather than from the start
  --keys-after-datagram K  press Enter and Escape in the window once the card has received
                           data datagram K, as a user might by mistake

The simulated card:
  --unplugged              the card is not plugged in: none of its ports is listed
  --at-open-failures N     the first N opens of the AT port fail
  --reply-style STYLE      the version reply: normal, echo, no-colon, blank, long or none
  --raw-reply TEXT         answer the version query with TEXT as it stands (\r, \n escapes)
  --no-switch N            ignore the first N switch commands (stay on the AT port)
  --reboot-delay-ms N      switch command -> download port listed (default 1000)
  --ready-delay-ms N       download port listed -> handshake answered (default 0)
  --flash-delay-ms N       pause before answering each data datagram (default 100)
  --download-open-failures N  the first N opens of the download port fail
  --reply N=ANSWER         answer data datagram N (from 1; N-M for a range) with ANSWER:
                           a code such as 0x01, silent, disconnect, ack-disconnect,
                           short:LEN:CODE, or bytes:HEX (these bytes as they stand)
  --final-reply ANSWER     the answer to the final datagram (default 0x82)
  --disconnect-after K     acknowledge data datagram K, then take the download port away
  --dump-flash FILE        write the card's flash to FILE once it has completed
  --remove-image-on-switch delete the card's image from the data folder once it has been
                           accepted, as the card is being switched (needs --data-dir: the
                           demo's own files stay)
  --unplug-at EVENT        pull the card out at EVENT: version-query (as the query arrives;
                           with --reply-style none nothing has been answered), switch (once
                           the image has been accepted, before the switch command), handshake
                           (at a handshake byte it is not ready for; with --ready-delay-ms),
                           or after-datagram:K (once it has answered data datagram K, resends
                           counted, as the tool writes its next datagram)

Example: DownLoad_Varro_demo --version 2.10.00 --grabs /tmp/grabs
)";

// 2^30 is 1073741824, which fits a 32-bit int, so a count up to this limit survives the cast in
// ParseCount.
constexpr unsigned long kMaxCount = 1ul << 30;
constexpr double kMaxTimeScale = 100.0;

// Leaves count as it was on failure. Zero passes here; callers that count from 1 test for it
// themselves.
bool ParseCount(const std::string& text, int& count) {
    unsigned long value = 0;
    if (!ParseNumber(text, kMaxCount, value)) return false;
    count = int(value);
    return true;
}

bool ParseTimeScale(const std::string& text, double& scale) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text: "0.5x" stops at the x. Writing !(value > 0.0) rather
    // than value <= 0.0 also refuses NaN, which strtod accepts as text and which fails every
    // ordered comparison; infinity falls to the upper limit.
    if (text.empty() || errno != 0 || *end != '\0' || !(value > 0.0) || value > kMaxTimeScale) {
        return false;
    }
    scale = value;
    return true;
}

// On false, options may already be changed: the after-datagram branch sets the event before its
// count is checked. The caller has to give up on the options then, as ParseDemoOptions does by
// returning false.
bool ParseUnplugAt(const std::string& text, DemoOptions& options) {
    UnplugAt& when = options.unplugAt;
    constexpr char kAfterDatagram[] = "after-datagram:";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (text.rfind(kAfterDatagram, 0) == 0) {
        when = UnplugAt::AfterDatagram;
        // sizeof counts the closing zero byte, hence the - 1: the prefix has 15 characters, so
        // "after-datagram:3" leaves "3" to be parsed.
        return ParseCount(text.substr(sizeof kAfterDatagram - 1), options.unplugAfterDatagram) &&
               options.unplugAfterDatagram > 0;
    }
    const struct {
        const char* name;
        UnplugAt when;
    } events[] = {{"version-query", UnplugAt::VersionQuery},
                  {"switch", UnplugAt::Switch},
                  {"handshake", UnplugAt::Handshake}};
    for (const auto& entry : events) {
        if (text == entry.name) {
            when = entry.when;
            return true;
        }
    }
    return false;
}

using ValueHandler = std::function<bool(const std::string& value, DemoOptions& options)>;

// The handler returns false when the value does not fit; ParseDemoOptions then builds the message
// from the option's name and the value, so handlers need no error text of their own.
struct ValueOption {
    const char* name;
    ValueHandler apply;
};

// Handlers run in command-line order, so for a plain field the last use of a repeated option wins.
// The std::function members are built during static initialization, so parsing must not be started
// from another file's static initializer.
const ValueOption kValueOptions[] = {
    {"--version",
     [](const std::string& v, DemoOptions& o) {
         o.card.version = v;
         return true;
     }},
    {"--data-dir",
     [](const std::string& v, DemoOptions& o) {
         o.dataDir = v;
         return !v.empty();
     }},
    {"--grabs",
     [](const std::string& v, DemoOptions& o) {
         o.grabsDir = v;
         return !v.empty();
     }},
    {"--date-answer",
     [](const std::string& v, DemoOptions& o) {
         // Anything but "ok" stores false here; the next line then lets only "cancel" through with
         // it.
         o.dateAnswer = v == "ok";
         return v == "ok" || v == "cancel";
     }},
    {"--time-scale",
     [](const std::string& v, DemoOptions& o) { return ParseTimeScale(v, o.timeScale); }},
    {"--close-after-ms",
     [](const std::string& v, DemoOptions& o) {
         // Parsed as unsigned and then widened to 64 bits, so no delay given can turn into the
         // negative value that means "not set". Zero is a valid delay.
         uint32_t ms = 0;
         if (!ParseDelay(v, ms)) return false;
         o.closeAfterMs = int64_t(ms);
         return true;
     }},
    {"--close-after-step",
     [](const std::string& v, DemoOptions& o) {
         o.closeAfterStep = v;
         return !v.empty();
     }},
    {"--keys-after-datagram",
     [](const std::string& v, DemoOptions& o) {
         // Zero is refused because in this field it means that no keys are pressed.
         return ParseCount(v, o.keysAfterDatagram) && o.keysAfterDatagram > 0;
     }},
    {"--at-open-failures",
     [](const std::string& v, DemoOptions& o) { return ParseCount(v, o.card.atOpenFailures); }},
    {"--reply-style",
     [](const std::string& v, DemoOptions& o) {
         return ParseVersionReplyStyle(v, o.card.versionReply);
     }},
    {"--raw-reply",
     [](const std::string& v, DemoOptions& o) {
         // --reply-style works on this same field, so the later of the two options decides the
         // style.
         o.card.versionReply = cardsim::VersionReply::Raw;
         o.card.rawVersionReply = Unescape(v);
         return true;
     }},
    {"--no-switch",
     [](const std::string& v, DemoOptions& o) { return ParseCount(v, o.noSwitchCommands); }},
    {"--reboot-delay-ms",
     [](const std::string& v, DemoOptions& o) { return ParseDelay(v, o.card.rebootDelayMs); }},
    {"--ready-delay-ms",
     [](const std::string& v, DemoOptions& o) { return ParseDelay(v, o.card.readyDelayMs); }},
    {"--flash-delay-ms",
     [](const std::string& v, DemoOptions& o) { return ParseDelay(v, o.card.flashWriteDelayMs); }},
    {"--download-open-failures",
     [](const std::string& v, DemoOptions& o) {
         return ParseCount(v, o.card.downloadOpenFailures);
     }},
    {"--reply",
     [](const std::string& v, DemoOptions& o) { return ParseScriptEntry(v, o.card.replies); }},
    {"--final-reply",
     [](const std::string& v, DemoOptions& o) {
         // Parsed into a local first, so the reply script is touched only by an answer that
         // parsed.
         cardsim::Reply reply;
         if (!ParseReply(v, reply)) return false;
         o.card.replies.SetFinal(reply);
         return true;
     }},
    {"--disconnect-after",
     [](const std::string& v, DemoOptions& o) {
         int frame = 0;
         if (!ParseCount(v, frame) || frame == 0) return false;
         o.card.replies.DisconnectAfter(frame);
         return true;
     }},
    {"--unplug-at", [](const std::string& v, DemoOptions& o) { return ParseUnplugAt(v, o); }},
    {"--dump-flash",
     [](const std::string& v, DemoOptions& o) {
         o.flashDumpPath = v;
         return !v.empty();
     }},
};

// False means only that the name is not a flag; the caller goes on to look it up among the options
// with a value.
bool ApplyFlag(const std::string& name, DemoOptions& options) {
    if (name == "--help" || name == "-h") {
        options.help = true;
    } else if (name == "--offscreen") {
        options.offscreen = true;
    } else if (name == "--auto") {
        options.autoAnswers = true;
    } else if (name == "--remove-image-on-switch") {
        options.removeImageOnSwitch = true;
    } else if (name == "--unplugged") {
        options.card.initialMode = cardsim::CardMode::Unplugged;
    } else {
        return false;
    }
    return true;
}

// The pointer leads into the static table, so it stays valid and the caller does not own it. A
// null result marks an unknown name.
const ValueOption* FindValueOption(const std::string& name) {
    for (const ValueOption& option : kValueOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

bool ParseDemoOptions(int argc, char** argv, DemoOptions& options, std::string& error) {
    // Set before the loop, so that --flash-delay-ms can still replace it.
    options.card.flashWriteDelayMs = kDemoFlashDelayMs;
    // --help does not end the loop: an unknown option after it still makes the parse fail, and the
    // caller then reports that instead of printing the help.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (ApplyFlag(name, options)) continue;
        const ValueOption* option = FindValueOption(name);
        if (option == nullptr) {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " wants a value";
            return false;
        }
        // The next argument is taken whatever it looks like: "--version --auto" makes "--auto" the
        // version and does not turn on automatic answers.
        const std::string value = argv[++i];
        if (!option->apply(value, options)) {
            error = "bad value for " + name + ": \"" + value + "\"";
            return false;
        }
    }
    // Checked after the loop, so that the two options may come in either order.
    if (options.removeImageOnSwitch && options.dataDir.empty()) {
        error = "--remove-image-on-switch needs --data-dir: the demo's own image stays";
        return false;
    }
    // A negative closeAfterMs is the default and means no delay was given; without one there is
    // nothing to count from the step.
    if (!options.closeAfterStep.empty() && options.closeAfterMs < 0) {
        error = "--close-after-step needs --close-after-ms";
        return false;
    }
    return true;
}

const char* DemoHelpText() {
    return kHelp;
}

}  // namespace demo
