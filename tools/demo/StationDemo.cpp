/*
 * Runs the station window's upgrades on eight simulated cards and judges whether each ended as its
 * entry in kSeats says. Start makes the run's folder, then the rack, then the station whose
 * children do the upgrades. With pty links the rack lives in this process; otherwise m_rackPorts
 * holds the seats' options for the children, and whether that pointer is set decides the later
 * branches. Tick drives the station, saves flashes and reports the end once, and Verdict reads the
 * same per-location counts. Start must have succeeded before either is called, as both use
 * m_station unchecked.
 */
#include "demo/StationDemo.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "cardsim/CardRack.h"
#include "common/CardInterface.h"
#include "demo/DemoCard.h"
#include "demo/MirroredPorts.h"
#include "demo/StationRackPorts.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace demo {
namespace {

// What one simulated card is told to be and how its run should end. `fault` also carries plain
// timing options, so a seat with entries there may still be meant to complete.
struct Seat {
    const char* version;
    std::vector<std::string> fault;  // card options
    bool completes;
};

// Seat i is card i + 1. The cards write at different speeds, so that they end one by one.
const Seat kSeats[kStationDemoCards] = {
    {card::kVersionSamsung, {"--flash-delay-ms", "40"}, true},
    {card::kVersionHynix, {"--flash-delay-ms", "80"}, true},
    {card::kVersionSamsung, {"--flash-delay-ms", "60", "--final-reply", "0x02"}, false},
    {card::kVersionHynix, {"--flash-delay-ms", "120"}, true},
    {card::kVersionSamsung, {"--flash-delay-ms", "100"}, true},
    {"2.20.00", {}, false},  // no image for this version
    {card::kVersionSamsung, {"--flash-delay-ms", "200"}, true},
    {card::kVersionHynix, {"--flash-delay-ms", "20"}, true},
};

// Cards 3 and 6 named here are seats 2 and 5 of kSeats. When the faults there change, both intros
// have to follow, in English and in Chinese.
constexpr char kIntroQt[] =
    R"(DownLoad_Varro_station_demo: 多卡升级工具的窗口，连接八张模拟的数据卡。
The station window on eight simulated cards.

It starts taking the cards at once: cards 1 to 8, both hardware versions; card 3 answers the
last datagram with an error and card 6 has a version without an image, so those two fail.
Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the window runs offscreen and
ends once every card has ended, leaving a grab of the window (station.png) and the log in
the run's folder, which it names on stderr. Exit code 0 when every card ended as meant.
立即开始接收数据卡：1 到 8 号卡，两种硬件版本；3 号卡对最后一个数据包回复错误，6 号卡的版本
没有镜像，这两张卡会失败。没有显示器时窗口在后台运行，所有卡结束后自动退出，运行文件夹
(启动时在 stderr 上给出) 中留下窗口截图 station.png 和日志。每张卡都按预期结束时退出码为 0。

Usage: DownLoad_Varro_station_demo [options]
)";

constexpr char kIntroWin32[] =
    R"(DownLoad_Varro_station_demo.exe: 多卡升级工具的窗口，连接八张模拟的数据卡。
The station window on eight simulated cards, each inside the kr9300e-upgrade_demo.exe that
upgrades it: no card and no port is needed.

It starts taking the cards at once: cards 1 to 8, both hardware versions; card 3 answers the
last datagram with an error and card 6 has a version without an image, so those two fail.
The log goes to the run's folder. Exit code 0 when every card ended as meant.
立即开始接收数据卡：1 到 8 号卡，两种硬件版本；3 号卡对最后一个数据包回复错误，6 号卡的版本
没有镜像，这两张卡会失败。日志写在运行文件夹中。每张卡都按预期结束时退出码为 0。

Usage: DownLoad_Varro_station_demo.exe [options]
)";

constexpr char kOptions[] =
    R"(  --help             this text / 本说明
  --time-scale F     every pause of the tool and the cards times F (default 1)
                     工具和模拟卡的每个停顿乘以 F (默认 1)
  --data-dir DIR     the configuration files and images of DIR / 使用 DIR 中的配置文件和镜像
  --folder DIR       the run's folder (log, grab, flashes); default: a new temporary folder
                     运行文件夹 (日志、截图、闪存); 默认新建一个临时文件夹
  --dump-flash       each completed card's flash to flash-N.bin in the run's folder
                     每张升级完成的卡的闪存写到运行文件夹中的 flash-N.bin
  --close-when-done  end once every card has ended / 所有卡结束后关闭窗口
)";

// Kept apart from kOptions because the parser accepts this option for the Qt window only.
constexpr char kOffscreenOption[] =
    R"(  --offscreen        no window on the screen, even with a display (ends by itself)
                     即使有显示器也在后台运行 (自动结束)
)";

bool ParseScale(const std::string& text, double& scale) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // `!(value > 0.0)` also turns away nan, which strtod parses and `value <= 0.0` would let
    // through; inf fails the upper bound. "2x" fails because parsing stops at the x. `scale` keeps
    // its old value on each of these.
    if (text.empty() || errno != 0 || *end != '\0' || !(value > 0.0) || value > 100.0) {
        return false;
    }
    scale = value;
    return true;
}

// %g keeps six significant digits and drops trailing zeros: 0.25 is passed on as "0.25" and 1.0 as
// "1".
std::string ScaleText(double scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", scale);
    return text;
}

// The key under which a seat's counts are looked up. StartMirroredRack gives its cards their
// location from the same CardRack::Seat call, so the two agree.
std::string Location(int seat) {
    return cardsim::CardRack::Seat(seat).usbLocation;
}

// The card options of seat `seat`.
std::vector<std::string> SeatOptions(int seat) {
    // Seat 2, for example, gives --version and its version string, then --flash-delay-ms 60
    // --final-reply 0x02.
    std::vector<std::string> options = {"--version", kSeats[seat].version};
    options.insert(options.end(), kSeats[seat].fault.begin(), kSeats[seat].fault.end());
    return options;
}

}  // namespace

// Reads from left to right, so a repeated option keeps its last value. On failure, what came
// before the bad argument is already stored in `options`.
bool ParseStationDemoOptions(const std::vector<std::string>& args, DemoWindow window,
                             StationDemoOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--dump-flash") {
            options.dumpFlash = true;
        } else if (name == "--close-when-done") {
            options.closeWhenDone = true;
        } else if (name == "--offscreen" && window == DemoWindow::Qt) {
            options.offscreen = true;
        } else if (name == "--time-scale" || name == "--data-dir" || name == "--folder") {
            // An empty value is refused like a missing one: in StationDemoOptions an empty folder
            // means the default, so it could not be told from an option not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = name + " 需要一个值 / wants a value";
                return false;
            }
            // Steps over the value as well, so that the loop does not take it for an option.
            const std::string& value = args[++i];
            if (name == "--data-dir") {
                options.dataDir = value;
            } else if (name == "--folder") {
                options.folder = value;
            } else if (!ParseScale(value, options.timeScale)) {
                error = name + " 的值不对 / bad value: \"" + value + "\"";
                return false;
            }
        } else {
            error = "未知选项 / unknown option " + name;
            return false;
        }
    }
    return true;
}

std::string StationDemoHelpText(DemoWindow window) {
    if (window == DemoWindow::Win32) return std::string(kIntroWin32) + kOptions;
    return std::string(kIntroQt) + kOptions + kOffscreenOption;
}

// Cards count from 1 and seats from 0, so callers pass seat + 1: seat 2 is dumped to flash-3.bin.
// The path given to a child and the one written by this process both come from here.
std::string StationDemoFlashFile(const std::string& folder, int card) {
    return folder + platform::PathSeparator() + "flash-" + std::to_string(card) + ".bin";
}

StationDemo::StationDemo(StationDemoOptions options)
    : m_options(std::move(options)), m_dumped(kStationDemoCards, false) {}

StationDemo::~StationDemo() {
    m_station.reset();  // its children end before their rack goes
}

// The order matters: StartRack puts the folder's name into the flash paths, and the station's
// arguments depend on whether StartRack made m_rackPorts.
bool StationDemo::Start(const std::string& programFolder, std::string& error) {
    std::error_code code;
    if (m_options.folder.empty()) {
        m_options.folder = platform::MakeTemporaryFolder("station-demo-", code);
    } else if (!platform::MakeFolders(m_options.folder, code)) {
        // Clearing the name lets the one check below report a given folder that could not be made
        // as well, with the message left in `code`.
        m_options.folder.clear();
    }
    if (m_options.folder.empty()) {
        error = "无法建立运行文件夹 / cannot make the run's folder: " + code.message();
        return false;
    }
    if (!StartRack(error)) return false;
    station::WindowStationSetup setup;
    setup.program = programFolder + platform::PathSeparator() + "kr9300e-upgrade_demo";
#ifdef _WIN32
    setup.program += ".exe";
#endif
    if (!m_options.dataDir.empty()) setup.childArguments = {"--data-dir", m_options.dataDir};
    // --data-dir goes before this separator and the card's options after it, so it is added even
    // when no data folder was given.
    setup.childArguments.push_back("--");
    if (m_rackPorts) {
        const std::vector<std::string> seat = m_rackPorts->ChildArguments();
        setup.childArguments.insert(setup.childArguments.end(), seat.begin(), seat.end());
        // The station keeps a pointer to this object through the lambda, so m_rackPorts has to
        // outlive m_station.
        setup.listPorts = [this] { return m_rackPorts->ListPorts(); };
    } else {
        // In the other branch the scale is already among the options that StartRack handed to
        // m_rackPorts.
        setup.childArguments.insert(setup.childArguments.end(),
                                    {"--time-scale", ScaleText(m_options.timeScale)});
    }
    m_station = std::make_unique<station::WindowStation>(std::move(setup));
    return true;
}

// On ptys the rack is this process's, seen by the children through its sysfs tree; elsewhere
// each seat's options go to its child, which dumps its own flash.
bool StationDemo::StartRack(std::string& error) {
    std::vector<std::vector<std::string>> seats;
    for (int seat = 0; seat < kStationDemoCards; ++seat) seats.push_back(SeatOptions(seat));
    if (DemoLinkKind() != cardsim::Link::Pty) {
        for (int seat = 0; seat < kStationDemoCards; ++seat) {
            seats[seat].insert(seats[seat].end(), {"--time-scale", ScaleText(m_options.timeScale)});
            if (m_options.dumpFlash) {
                // The child writes this file, so its path has to be settled before the child is
                // started.
                seats[seat].insert(seats[seat].end(),
                                   {"--dump-flash", StationDemoFlashFile(Folder(), seat + 1)});
            }
        }
        m_rackPorts = std::make_unique<StationRackPorts>();
        return m_rackPorts->Start(seats, error);
    }
    std::vector<cardsim::CardConfig> cards;
    for (std::vector<std::string>& options : seats) {
        // ParseDemoOptions reads from argv[1], so the name only fills the first place. The
        // pointers lead into the strings of `seats`, which must stay unchanged until the parse
        // returns.
        std::vector<char*> argv = {const_cast<char*>("DownLoad_Varro_station_demo")};
        for (std::string& arg : options) argv.push_back(arg.data());
        // New for each seat, so that one card's fault does not carry over to the next.
        DemoOptions parsed;
        if (!ParseDemoOptions(int(argv.size()), argv.data(), parsed, error)) return false;
        cards.push_back(parsed.card);
    }
    return StartMirroredRack(cards, error);
}

void StationDemo::Tick() {
    m_station->Tick();
    // Before the end is reported, so that the last card's flash has been dealt with when m_onEnded
    // runs.
    if (m_options.dumpFlash && !m_rackPorts) DumpCompletedFlashes();
    // Eight results are not enough while a card is still being written.
    if (m_ended || CardsEnded() < kStationDemoCards || CardsBeingWritten() > 0) return;
    // Set before the call, so that a tick arriving while the handler runs cannot report the end
    // again.
    m_ended = true;
    if (m_onEnded) m_onEnded();
}

// Failures count as ends too: six completed and two failed cards make the 8 that Tick waits for.
int StationDemo::CardsEnded() const {
    int ended = 0;
    for (const auto& [location, counts] : m_station->Model().CountsByLocation()) {
        ended += counts.completed + counts.failed;
    }
    return ended;
}

void StationDemo::DumpCompletedFlashes() {
    const auto& counts = m_station->Model().CountsByLocation();
    for (int seat = 0; seat < kStationDemoCards; ++seat) {
        const auto found = counts.find(Location(seat));
        if (m_dumped[seat] || found == counts.end() || found->second.completed == 0) continue;
        // Marked before the attempt, so a dump that fails is traced once and not tried again at
        // every tick.
        m_dumped[seat] = true;
        std::string error;
        const std::string file = StationDemoFlashFile(Folder(), seat + 1);
        if (!DumpMirroredFlash(seat, file, error)) platform::Trace("demo: " + error);
    }
}

// Appends one line a seat to `report` without clearing it first.
int StationDemo::Verdict(std::string& report) const {
    const auto& counts = m_station->Model().CountsByLocation();
    bool asMeant = true;
    for (int seat = 0; seat < kStationDemoCards; ++seat) {
        const auto found = counts.find(Location(seat));
        // A seat the station has no counts for is taken as 0 completed and 0 failed, which matches
        // neither expectation below.
        const ui::LocationCounts ended =
            found == counts.end() ? ui::LocationCounts{} : found->second;
        // The counts must match exactly: a card that failed once and then completed has {1, 1} and
        // is not as meant.
        const bool meant = kSeats[seat].completes ? ended == ui::LocationCounts{1, 0}
                                                  : ended == ui::LocationCounts{0, 1};
        asMeant = asMeant && meant;
        const std::string number = std::to_string(seat + 1);
        report += "card " + number + " (" + Location(seat) + ", " + kSeats[seat].version +
                  "): " + std::to_string(ended.completed) + " completed, " +
                  std::to_string(ended.failed) + " failed, " +
                  (kSeats[seat].completes ? "meant to complete" : "meant to fail") + " / " +
                  number + " 号卡: 完成 " + std::to_string(ended.completed) + ", 失败 " +
                  std::to_string(ended.failed) + ", " +
                  (kSeats[seat].completes ? "应当完成" : "应当失败") +
                  (meant ? "" : "  <-- not as meant / 未按预期") + "\n";
    }
    return asMeant ? 0 : 1;
}

bool StationDemoDlg::OnInitDialog() {
    // The base sets the dialog up before OnStart begins taking cards, and its result is returned
    // unchanged.
    const bool result = CStationDlg::OnInitDialog();
    OnStart();
    return result;
}

}  // namespace demo
