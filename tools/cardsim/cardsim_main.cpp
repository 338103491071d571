// cardsim: runs the simulated card by hand on pty pairs.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cardsim/OptionText.h"
#include "cardsim/SimulatedCard.h"
#include "common/CardInterface.h"

namespace {

using cardsim::ParseDelay;
using cardsim::ParseNumber;
using cardsim::ParseReply;
using cardsim::ParseScriptEntry;
using cardsim::ParseVersionReplyStyle;
using cardsim::Unescape;

// The defaults named here are plain text. An option that is not given leaves CardConfig's own
// value in force, so a changed default there has to be changed here too.
constexpr char kHelp[] = R"(cardsim: the KR9300E card's side of the upgrade protocol, on pty pairs.

It creates the card's port (the AT port in normal mode), prints the pty paths and names,
answers the version query and the switch command, shows the download port after the reboot
delay, answers the handshake and every datagram, and serves until Ctrl-C or the final
datagram. Then it prints what it received and, with --dump, writes its flash.
Talk to it with any terminal program on the printed paths (raw mode), or run the demo.

Usage: cardsim [options]
  --version TEXT          hardware version in the reply (default 2.00.00)
  --reply-style STYLE     normal, echo, no-colon, blank, long or none (default normal)
  --raw-reply TEXT        answer the version query with TEXT as it stands (\r and \n escapes)
  --pieces N              write the version reply in pieces of N bytes
  --piece-pause-ms N      pause between two pieces (default 0)
  --no-switch             stay on the AT port when told to switch to download mode
  --reboot-delay-ms N     AT port gone -> download port listed (default 1000)
  --ready-delay-ms N      download port listed -> handshake answered (default 0)
  --flash-delay-ms N      pause before answering each data datagram (default 0)
  --start MODE            normal or download (default normal)
  --at-name NAME          AT port name (default ttyUSB0)
  --download-name NAME    download port name (default ttyACM0)
  --reply N=ANSWER        answer data datagram N (from 1, resends count; N-M for a range):
                          a code such as 0x01, silent, disconnect (no answer, port gone),
                          ack-disconnect (acknowledged, then port gone), short:LEN:CODE
  --final-reply ANSWER    answer to the final datagram (default 0x82)
  --dump FILE             write the flash to FILE at the end (from its lowest written byte)
  --help                  this text

Example: cardsim --version 2.10.00 --ready-delay-ms 500 --reply 3=0x01 --dump flash.bin
)";

// The handler does no more than set this flag, because little else may be done inside a signal
// handler; Serve polls it.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

struct Options {
    cardsim::CardConfig config;
    std::string dumpPath;
    bool help = false;
};

// Handles the options that take a value. False stands for an unknown name as well as a value that
// does not parse, and the caller reports both alike. When an option is repeated, the later value
// replaces the earlier one in the plain fields.
bool ApplyOption(const std::string& name, const std::string& value, Options& options) {
    cardsim::CardConfig& c = options.config;
    unsigned long number = 0;
    if (name == "--version")
        c.version = value;
    else if (name == "--reply-style")
        return ParseVersionReplyStyle(value, c.versionReply);
    else if (name == "--raw-reply") {
        // The text alone is not enough: the style must be Raw as well. A later --reply-style
        // therefore replaces this choice, though the text stays stored.
        c.versionReply = cardsim::VersionReply::Raw;
        c.rawVersionReply = Unescape(value);
    } else if (name == "--pieces") {
        // Parsed into a wide local first, with 65536 as the highest value let through, so a bad
        // number leaves the piece size as it was.
        if (!ParseNumber(value, 1u << 16, number)) return false;
        c.replyPieceSize = number;
    } else if (name == "--piece-pause-ms")
        return ParseDelay(value, c.replyPiecePauseMs);
    else if (name == "--reboot-delay-ms")
        return ParseDelay(value, c.rebootDelayMs);
    else if (name == "--ready-delay-ms")
        return ParseDelay(value, c.readyDelayMs);
    else if (name == "--flash-delay-ms")
        return ParseDelay(value, c.flashWriteDelayMs);
    else if (name == "--start") {
        // Checked before the assignment, which would otherwise take any unknown word for download.
        if (value != "normal" && value != "download") return false;
        c.initialMode = value == "normal" ? cardsim::CardMode::Normal : cardsim::CardMode::Download;
    } else if (name == "--at-name")
        c.atPortName = value;
    else if (name == "--download-name")
        c.downloadPortName = value;
    else if (name == "--reply")
        return ParseScriptEntry(value, c.replies);
    else if (name == "--final-reply") {
        cardsim::Reply reply;
        // Parsed into a local, so the script's final reply changes only when the whole text is
        // good.
        if (!ParseReply(value, reply)) return false;
        c.replies.SetFinal(reply);
    } else if (name == "--dump")
        options.dumpPath = value;
    else
        return false;
    return true;
}

// Walks the arguments after the program name and stops at the first bad one; settings made before
// it remain in `options`, but main then exits without using them. --help does not end the walk, so
// a bad option after it is still an error.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--no-switch") {
            options.config.switchOnDownloadCommand = false;
        } else if (i + 1 >= argc || !ApplyOption(name, argv[i + 1], options)) {
            std::fprintf(stderr, "cardsim: bad option %s%s%s (see cardsim --help)\n", name.c_str(),
                         i + 1 < argc ? " " : "", i + 1 < argc ? argv[i + 1] : "");
            return false;
        } else {
            // Steps over the value just used. A value is never looked at as an option, so
            // "--at-name --help" names the port "--help".
            ++i;
        }
    }
    return true;
}

void PrintPorts(cardsim::SimulatedCard& card) {
    std::printf("card %s\n", cardsim::CardModeName(card.Mode()));
    for (const platform::PortInfo& port : card.ListPorts()) {
        std::printf("  %s  \"%s\"  %s\n", port.name.c_str(), port.description.c_str(),
                    port.devicePath.c_str());
    }
    // Output to a pipe or file is buffered in blocks, and a script waiting for the paths would not
    // see them while the card serves.
    std::fflush(stdout);
}

// Serves until Ctrl-C or the final datagram, printing the ports whenever the mode changes.
void Serve(cardsim::SimulatedCard& card) {
    // The signal handler cannot wake WaitUntil, so this bounds how long Ctrl-C goes unnoticed:
    // about 100 ms.
    constexpr uint32_t kCheckMs = 100;
    constexpr auto kLastAnswerGrace = std::chrono::milliseconds(200);
    cardsim::CardMode shown = card.Mode();
    PrintPorts(card);
    while (!g_interrupted) {
        // The result is not needed: whether the wait ended by an event or by time, the checks
        // below look at the card again. `shown` is captured by value, so each round waits for a
        // change from the mode last printed.
        card.WaitUntil(
            [shown](const cardsim::Transcript& t) { return t.mode != shown || t.finalFrames > 0; },
            kCheckMs);
        // Tested before the mode, so once a final datagram has arrived the ports are not printed
        // again. Any final datagram ends the loop, whatever --final-reply makes the card answer.
        if (card.GetTranscript().finalFrames > 0) {
            std::this_thread::sleep_for(kLastAnswerGrace);  // let the last answer go out
            return;
        }
        if (card.Mode() != shown) {
            shown = card.Mode();
            PrintPorts(card);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Exit status 2 means a bad command line; 1 means that the card could not start or the flash
    // could not be written.
    if (!ParseOptions(argc, argv, options)) return 2;
    if (options.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // The pty link gives the ports device paths that other programs can open; in-memory ports
    // would be reachable from this process only.
    cardsim::SimulatedCard card(options.config, cardsim::Link::Pty);
    if (!card.Start()) {
        std::fprintf(stderr, "cardsim: %s\n", card.LastError().c_str());
        return 1;
    }
    // Installed once the card runs; from here on Ctrl-C leads to the report and the dump instead
    // of ending the program at once.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    Serve(card);
    // Taken before Stop, so the report shows the card as it was when serving ended.
    const cardsim::Transcript transcript = card.GetTranscript();
    card.Stop();
    std::fputs(cardsim::FormatTranscript(transcript).c_str(), stdout);
    if (!options.dumpPath.empty()) {
        std::string message;
        // The flash can still be read after Stop, since it belongs to the card object and not to
        // its thread. The message is printed on success and on failure, to stdout or stderr
        // accordingly.
        const bool dumped = card.DumpFlash(options.dumpPath, message);
        std::fprintf(dumped ? stdout : stderr, "%s\n", message.c_str());
        if (!dumped) return 1;
    }
    return 0;
}
