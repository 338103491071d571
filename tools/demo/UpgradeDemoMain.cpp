// kr9300e-upgrade_demo: kr9300e-upgrade, wired to the simulated card.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demo/CliDemoArgs.h"
#include "demo/DemoCard.h"
#include "demo/DemoOptions.h"
#include "demo/MirroredPorts.h"
#include "platform/Platform.h"
#include "upgrade/Program.h"

namespace {

constexpr char kHelpTail[] =
    R"(
kr9300e-upgrade_demo runs the same against a simulated card, with the sample files of its
own folder: kr9300e-upgrade_demo [the options above] [-- card options]. The card options
are DownLoad_Varro_demo's (--version, --time-scale, --reply, --final-reply, --dump-flash and
the rest; see DownLoad_Varro_demo --help); in station mode "--card K" starts the options of
card K alone, e.g.
  kr9300e-upgrade_demo --count 3 -- --time-scale 0.1 --card 2 --final-reply 0x02
"-- --old-image" takes images dated 2005-06-19, so that the date question comes up:
"-- --old-image" 使用编译日期为 2005-06-19 的样例固件，会问是否继续:
  kr9300e-upgrade_demo --yes -- --old-image
With DLV_SYSFS_ROOT set (Linux), it runs on the ports of that sysfs tree instead, the simulated
cards of another process, opened as DLV_DEV_ROOT/<name>; of the card options only --time-scale
then counts.
)";

std::unique_ptr<demo::DemoCard> g_card;  // lives until the process ends

bool StartCard(const std::vector<std::string>& cardOptions, const cli::CliOptions& options,
               std::string& error) {
    std::vector<std::string> args;
    if (!demo::CardOptionsFor(cardOptions, 1, args, error)) return false;
    error = demo::MisplacedCardOption(args);
    if (!error.empty()) return false;
    if (!options.dataDir.empty()) args.insert(args.end(), {"--data-dir", options.dataDir});
    std::vector<char*> argv = {const_cast<char*>("kr9300e-upgrade_demo")};
    for (std::string& arg : args) argv.push_back(arg.data());
    demo::DemoOptions demoOptions;
    if (!demo::ParseDemoOptions(int(argv.size()), argv.data(), demoOptions, error)) return false;
    platform::SetTimeScale(demoOptions.timeScale);
    // --old-image: the tool reads the old images' folder, as it would read --data-dir's.
    if (const std::string dir = demo::DemoDataDir(demoOptions); !dir.empty()) {
        platform::SetDataDir(dir);
    }
    if (demo::InstallMirroredPorts()) return true;  // the cards are another process's
    g_card = std::make_unique<demo::DemoCard>(demoOptions);
    return g_card->Start(error);
}

}  // namespace

int main(int argc, char** argv) {
    const demo::CliDemoArgs split =
        demo::SplitCliDemoArgs(platform::CommandLineArguments(argc, argv));
    std::vector<std::string> unused;
    std::string error;
    if (!demo::CardOptionsFor(split.card, 1, unused, error)) {
        std::fprintf(stderr, "kr9300e-upgrade_demo: %s\n", error.c_str());
        return cli::kExitUsage;
    }
    cli::ProgramHooks hooks;
    hooks.prepare = [&split](const cli::CliOptions& options, std::string& error) {
        return StartCard(split.card, options, error);
    };
    hooks.onStep = [] {
        if (g_card) g_card->OnStep();
    };
    hooks.childExtra = [&split](int card) {
        std::vector<std::string> extra = {"--"};
        std::vector<std::string> options;
        std::string error;
        if (demo::CardOptionsFor(split.card, card, options, error)) {
            extra.insert(extra.end(), options.begin(), options.end());
        }
        return extra;
    };
    // The station's own process has no card: each card is its child's.
    hooks.cardPresent = [] { return false; };
    hooks.helpTail = kHelpTail;
    const int exitCode = cli::RunProgram(split.tool, hooks);
    // The simulated card's threads still run (after --list): no static destructors under them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
