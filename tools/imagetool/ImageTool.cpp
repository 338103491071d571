#include "imagetool/ImageTool.h"

#include "imagetool/ImageToolCommands.h"

namespace imagetool {

int RunImageTool(const std::vector<std::string>& args, const Console& console) {
    // Must come first: args[0] and begin() + 1 below need at least one argument.
    if (args.empty()) {
        std::fputs("kr9300e-image: wants a command: create, info, --help or --version\n",
                   console.err);
        return kExitUsage;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(console.out);
        return kExitOk;
    }
    if (command == "--version") {
        std::fprintf(console.out, "kr9300e-image %s\n", DLV_PROJECT_VERSION);
        return kExitOk;
    }
    if (command == "create") return RunCreate(rest, console);
    if (command == "info") return RunInfo(rest, console);
    std::fprintf(console.err, "kr9300e-image: unknown command '%s' (kr9300e-image --help)\n",
                 command.c_str());
    return kExitUsage;
}

}  // namespace imagetool
