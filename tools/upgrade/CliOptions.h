#pragma once
// The command line of kr9300e-upgrade. The window takes no options; this front end takes the
// few that a person at a terminal, a script or a line of cards needs.

#include <cstdint>
#include <string>
#include <vector>

#include "upgrade/ExitCodes.h"

namespace cli {

enum class DateAnswer { Ask, Yes, No };  // Ask: on the terminal, or no without one

struct CliOptions {
    bool help = false;
    bool version = false;
    bool list = false;
    bool json = false;
    bool quiet = false;  // no human lines (with --json: events only)
    bool trace = false;
    std::string dataDir;  // empty: the program's folder
    DateAnswer dateAnswer = DateAnswer::Ask;
    bool repeat = false;
    uint32_t count = 0;   // 0: until Ctrl-C
    std::string usbPort;  // the USB location whose card alone is served; empty: any
    bool station = false;
    int slots = 8;                          // --station's cards at once
    std::vector<std::string> stationPorts;  // --station's locations; empty: every one
    std::string logPath;                    // the card log; empty: none
};

struct ParseResult {
    bool ok = false;
    CliOptions options;
    std::string error;  // when !ok: one line saying what is wrong
};

// Parses argv[1...]; "--name=value" and "--name value" alike. A --data-dir that is not a
// folder is an error here, before any card is touched.
ParseResult ParseCliOptions(const std::vector<std::string>& args);

// The options that make a station's child run one card as the parent was asked to.
std::vector<std::string> ChildArguments(const CliOptions& options);

const char* HelpText();

}  // namespace cli
