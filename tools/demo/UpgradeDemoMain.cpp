// kr9300e-upgrade_demo: kr9300e-upgrade, wired to the simulated card.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/CardInterface.h"
#include "demo/CliDemoArgs.h"
#include "demo/DemoCard.h"
#include "demo/DemoOptions.h"
#include "demo/MirroredPorts.h"
#include "demo/StationRackPorts.h"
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
"--station --cards N" (N from 1 to 8) plugs N simulated cards in side by side, the two
hardware versions in turn, and upgrades them as a station, each in a process of its own (on
Windows, which has no ptys, each card lives in the process that upgrades it);
"--station --cards N" (N为1到8) 插入N张模拟数据卡, 两种硬件版本交替, 按产线模式同时升级,
每张卡一个进程 (Windows 上没有 pty, 每张模拟数据卡就在升级它的进程里):
  kr9300e-upgrade_demo --station --cards 8 -- --time-scale 0.1 --card 3 --final-reply 0x02
With DLV_SYSFS_ROOT set (Linux), it runs on the ports of that sysfs tree instead, the simulated
cards of another process, opened as DLV_DEV_ROOT/<name>; of the card options only --time-scale
then counts.
)";

std::unique_ptr<demo::DemoCard> g_card;  // lives until the process ends
int g_rackCards = 0;                     // --station --cards N: a rack of N cards here
std::unique_ptr<demo::StationRackPorts> g_stationRack;  // that rack, where there are no ptys
std::string g_rackFolder;  // a station child's: the rack its card came from

bool ParseCardOptions(std::vector<std::string> args, demo::DemoOptions& demoOptions,
                      std::string& error) {
    std::vector<char*> argv = {const_cast<char*>("kr9300e-upgrade_demo")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return demo::ParseDemoOptions(int(argv.size()), argv.data(), demoOptions, error);
}

// The station's rack: the hardware versions in turn, each card as its card options say. On
// ptys the cards live here and the children list them through a sysfs tree; elsewhere each
// lives in its child, and the rack here is the port list of their seats.
bool StartRack(const std::vector<std::string>& cardOptions, std::string& error) {
    std::vector<std::vector<std::string>> seats;
    for (int number = 1; number <= g_rackCards; ++number) {
        std::vector<std::string> options;
        if (!demo::CardOptionsFor(cardOptions, number, options, error)) return false;
        const char* version = number % 2 == 0 ? card::kVersionHynix : card::kVersionSamsung;
        options.insert(options.end(), {"--version", version});
        seats.push_back(options);
    }
    if (demo::DemoLinkKind() != cardsim::Link::Pty) {
        g_stationRack = std::make_unique<demo::StationRackPorts>();
        if (!g_stationRack->Start(seats, error)) return false;
        platform::SetPortSystem(g_stationRack.get());
        return true;
    }
    std::vector<cardsim::CardConfig> cards;
    for (const std::vector<std::string>& options : seats) {
        demo::DemoOptions demoOptions;
        if (!ParseCardOptions(options, demoOptions, error)) return false;
        cards.push_back(demoOptions.card);
    }
    return demo::StartMirroredRack(cards, error);
}

// "--cards N" (1 to 8) out of the tool's options; 0 when absent, -1 when N is no such number.
int TakeCardsOption(std::vector<std::string>& tool) {
    for (size_t i = 0; i < tool.size(); ++i) {
        std::string value;
        size_t end = i + 1;
        if (tool[i] == "--cards" && i + 1 < tool.size()) {
            value = tool[i + 1];
            end = i + 2;
        } else if (tool[i].rfind("--cards=", 0) == 0) {
            value = tool[i].substr(8);
        } else {
            continue;
        }
        tool.erase(tool.begin() + long(i), tool.begin() + long(end));
        return value.size() == 1 && value[0] >= '1' && value[0] <= '8' ? value[0] - '0' : -1;
    }
    return 0;
}

// This process's card options: a station child's are its seat's in the rack.
bool OwnCardOptions(std::vector<std::string> cardOptions, const cli::CliOptions& options,
                    std::vector<std::string>& args, std::string& error) {
    if (demo::TakeRackFolder(cardOptions, g_rackFolder)) {
        return demo::TakeSeat(g_rackFolder, options.usbPort, args, error);
    }
    return demo::CardOptionsFor(cardOptions, 1, args, error);
}

bool StartCard(const std::vector<std::string>& cardOptions, const cli::CliOptions& options,
               std::string& error) {
    std::vector<std::string> args;
    if (!OwnCardOptions(cardOptions, options, args, error)) return false;
    error = demo::MisplacedCardOption(args);
    if (!error.empty()) return false;
    if (!options.dataDir.empty()) args.insert(args.end(), {"--data-dir", options.dataDir});
    demo::DemoOptions demoOptions;
    if (!ParseCardOptions(args, demoOptions, error)) return false;
    platform::SetTimeScale(demoOptions.timeScale);
    // --old-image: the tool reads the old images' folder, as it would read --data-dir's.
    if (const std::string dir = demo::DemoDataDir(demoOptions); !dir.empty()) {
        platform::SetDataDir(dir);
    }
    if (g_rackCards > 0) return StartRack(cardOptions, error);
    if (!g_rackFolder.empty()) demo::PlaceInSeat(options.usbPort, demoOptions.card);
    if (demo::InstallMirroredPorts()) return true;  // the cards are another process's
    g_card = std::make_unique<demo::DemoCard>(demoOptions);
    return g_card->Start(error);
}

}  // namespace

int main(int argc, char** argv) {
    demo::CliDemoArgs split = demo::SplitCliDemoArgs(platform::CommandLineArguments(argc, argv));
    g_rackCards = TakeCardsOption(split.tool);
    const bool station =
        std::find(split.tool.begin(), split.tool.end(), "--station") != split.tool.end();
    if (g_rackCards < 0 || (g_rackCards > 0 && !station)) {
        std::fprintf(stderr,
                     "kr9300e-upgrade_demo: --cards wants a number from 1 to 8, with "
                     "--station (see --help)\n");
        return cli::kExitUsage;
    }
    const bool counted = std::any_of(split.tool.begin(), split.tool.end(), [](const auto& arg) {
        return arg == "--count" || arg.rfind("--count=", 0) == 0;
    });
    // The station of the rack ends once each of its cards has had its turn.
    if (g_rackCards > 0 && !counted) {
        split.tool.insert(split.tool.end(), {"--count", std::to_string(g_rackCards)});
    }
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
        if (g_stationRack) {  // each child finds its own seat's options in the rack
            const std::vector<std::string> rack = g_stationRack->ChildArguments();
            extra.insert(extra.end(), rack.begin(), rack.end());
            return extra;
        }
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
    g_stationRack.reset();  // its children have ended: its folder goes
    // The simulated card's threads still run (after --list): no static destructors under them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
