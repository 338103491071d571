#include "upgrade/Texts.h"

#include <atomic>
#include <iterator>

namespace cli {
namespace {

constexpr const char* kEnglish[] = {
    // AskAgain
    "Ctrl-C: the image is being written to the card. Press Ctrl-C again within 5 seconds to "
    "give up; the card may then be left unusable until it is upgraded again.",
    // GiveUp
    "Ctrl-C again: giving up the upgrade. The card may be left unusable: upgrade it again.",
    // InterruptEnded
    "Ctrl-C: ended.",
    // HangUpCarryOn
    "the terminal went away: the download goes on to its end.",
    // HangUpEnded
    "the terminal went away: ended.",
    // TerminateCarryOn
    "SIGTERM: the image is being written to the card; the program ends once the card is done.",
    // TerminateEnded
    "SIGTERM: ended.",
    // ImageLine
    "image: {}",
    // DateQuestionLine
    "date question: {}: {} ({})",
    // Yes, No
    "yes",
    "no",
    // ChooseFileNotice
    "the window would ask for an image file here; the command line takes the image that "
    "belongs to the card's version only",
    // LeftOpen
    "the window would stay open here with nothing more to do: ended",
    // ExitCodeLine
    "exit code {}",
    // OutClosed
    "kr9300e-upgrade: standard output was closed; the upgrade goes on and ends with its exit "
    "code\n",
    // ErrClosed
    "kr9300e-upgrade: standard error was closed; the upgrade goes on\n",
    // CardPrefix
    "card {}: ",
    // WaitingForCard
    "card {}: waiting for the card",
    // CardCompleted, CardFailed
    "card {}: completed in {}, exit code {}",
    "card {}: failed in {}, exit code {}",
    // StationStopsAfterCard
    "Ctrl-C: the station stops after this card",
    // StationTerminateAfterCard
    "SIGTERM: the station stops after this card",
    // TakeCardOut
    "take the card out; the next card is upgraded once it is plugged in",
    // SummaryHeader: the columns of the rows below it
    "card  hardware  exit     time  result\n",
    // TotalsOneCard, TotalsCards
    "totals: {} card, {} completed, {} failed, {}",
    "totals: {} cards, {} completed, {} failed, {}",
    // TotalsNotDone
    "; of {} asked, {} not done",
    // StationWaiting
    "station of {} slots: waiting for cards",
    // StationStopsTaking
    "Ctrl-C: no new cards; the cards being written finish (Ctrl-C again within 5 seconds gives "
    "them up)",
    // StationGivesUp
    "Ctrl-C again: the cards being written give up",
    // LocationTotals
    "  {}: {} completed, {} failed",
    // SlotEmpty, SlotWaiting, SlotCompleted, SlotFailed
    "waiting for a card...",
    "waiting to start...",
    "completed",
    "failed: {}",
    // NoCardAdviceLinux, UnopenableAdviceLinux, NoCardAdviceWindows, UnopenableAdviceWindows
    "no port of the KR9300E card is present: plug the card in; if it still does not show, see "
    "{} (brltty, ModemManager)\n",
    "a port of the card cannot be opened: see {} (the user's groups, the udev rule, "
    "ModemManager)\n",
    "no port of the KR9300E card is present: plug the card in; if it still does not show, see "
    "README.txt, section 5: Device Manager should list \"Korvan ZOKA Diagnoses\" under "
    "\"Ports (COM & LPT)\"; if it does not, the card's driver may be missing\n",
    "a port of the card cannot be opened: close the program that holds it (a terminal program, "
    "the card's own dial-up software) and plug the card in again; see README.txt, section 5\n",
    // NoUsbSerialPort
    "no serial port with a USB parent is present\n",
    // OneSerialPort, SerialPorts
    "1 serial port:\n",
    "{} serial ports:\n",
    // AtPortRole, DownloadPortRole
    "the card's AT port (normal firmware)",
    "the card's download port (download mode)",
    // CanBeOpened, CannotBeOpened
    ", can be opened",
    "cannot be opened",
    // PortUsbFields
    "  USB {}  id {}  serial number {}",
    // UsbPortWanted, UsbPortOnce
    "--usb-port wants a USB location as --list shows it, e.g. 1-1.3",
    "--usb-port is given once: one upgrade serves one location (several go with --station)",
    // SlotsWanted, StationAlone
    "--slots wants a number of slots from 1 to 8, not \"{}\"",
    "--station does not go with --list or --repeat",
    // LogWanted, LogWithList
    "--log wants a file name",
    "--log does not go with --list",
    // Help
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
  --usb-port LOC   only the card plugged in at USB location LOC (as --list shows it); the
                   ports at other locations are left alone
  --repeat         station mode: after each card, wait for the next one, until Ctrl-C
  --log FILE       append a record of each card to FILE as it ends (times, location, ports,
                   version, files, outcome, bytes sent): CSV when FILE ends in .csv, else one
                   JSON object a line
  --count N        station mode for N cards
  --station        several cards at once, each in a process of its own, one a USB location:
                   each card whose AT port appears at a free location is upgraded; with
                   --count N it stops after N cards, with --usb-port (repeatable) it takes
                   cards at those locations only
  --slots N        --station's cards at once, 1 to 8 (8 without it)
  --help           this text
  --version        the tool's version

Ctrl-C ends the program at once, except while the image is being written to the card: then
the first Ctrl-C asks to press it again within a few seconds, since a card left half-written
may not start again. SIGTERM lets a card that is being written finish first.

Exit codes (the window's own exit codes are in --json's "end" event as "windowExitCode"):
    0  the card confirmed the end of the download: upgraded
    1  the upgrade failed (the port, the link, the card's error replies)
    2  a bad command line, or a --log file that cannot be opened for appending; no card
       was touched
    3  the card is not ready: its version could not be read or is not supported; nothing
       was written
    4  the image was refused: missing, unreadable, a CRC error, or its date declined; nothing
       was written
  129  the terminal went away
  130  ended by Ctrl-C
  143  ended by SIGTERM
--list: 0 when a port of the card is present and can be opened, 1 otherwise.
Station mode: 0 only when every card asked for completed, 1 when one did not, 130 or 143 when
it was stopped before that.
--station: 0 when every card it took completed, 1 otherwise.
)",
};

constexpr const char* kChinese[] = {
    // AskAgain
    "Ctrl-C: 正在向数据卡写入升级文件。如要放弃, 请在5秒内再按一次Ctrl-C; 放弃后数据卡可能"
    "无法使用, 直到重新升级。",
    // GiveUp
    "再次Ctrl-C: 放弃升级。数据卡可能无法使用: 请重新升级。",
    // InterruptEnded
    "Ctrl-C: 已结束。",
    // HangUpCarryOn
    "终端已断开: 下载继续进行到结束。",
    // HangUpEnded
    "终端已断开: 已结束。",
    // TerminateCarryOn
    "SIGTERM: 正在向数据卡写入升级文件; 写完后程序结束。",
    // TerminateEnded
    "SIGTERM: 已结束。",
    // ImageLine
    "升级文件: {}",
    // DateQuestionLine
    "日期询问: {}: {} ({})",
    // Yes, No
    "是",
    "否",
    // ChooseFileNotice
    "窗口在此会要求选择升级文件; 命令行只使用与数据卡版本对应的升级文件",
    // LeftOpen
    "窗口在此会保持打开, 不再有任何动作: 已结束",
    // ExitCodeLine
    "退出码 {}",
    // OutClosed
    "kr9300e-upgrade: 标准输出已关闭; 升级继续进行, 并以其退出码结束\n",
    // ErrClosed
    "kr9300e-upgrade: 标准错误输出已关闭; 升级继续进行\n",
    // CardPrefix
    "第{}张卡: ",
    // WaitingForCard
    "第{}张卡: 等待数据卡",
    // CardCompleted, CardFailed
    "第{}张卡: 完成, 用时{}, 退出码 {}",
    "第{}张卡: 失败, 用时{}, 退出码 {}",
    // StationStopsAfterCard
    "Ctrl-C: 本张卡结束后停止",
    // StationTerminateAfterCard
    "SIGTERM: 本张卡结束后停止",
    // TakeCardOut
    "请拔出数据卡; 插入下一张卡后即开始升级",
    // SummaryHeader: as wide on a terminal as the English columns
    "  卡  硬件版本  退出     用时  结果\n",
    // TotalsOneCard, TotalsCards
    "合计: {}张卡, {}张完成, {}张失败, {}",
    "合计: {}张卡, {}张完成, {}张失败, {}",
    // TotalsNotDone
    "; 要求{}张, {}张未做",
    // StationWaiting
    "产线共{}个位置: 等待数据卡",
    // StationStopsTaking
    "Ctrl-C: 不再接新的数据卡; 正在写入的数据卡会写完 (5秒内再按一次Ctrl-C则放弃它们)",
    // StationGivesUp
    "再次Ctrl-C: 放弃正在写入的数据卡",
    // LocationTotals
    "  {}: {}张完成, {}张失败",
    // SlotEmpty, SlotWaiting, SlotCompleted, SlotFailed
    "等待数据卡...",
    "等待开始...",
    "升级完成",
    "升级失败: {}",
    // NoCardAdviceLinux, UnopenableAdviceLinux, NoCardAdviceWindows, UnopenableAdviceWindows
    "没有KR9300E数据卡的端口: 请插入数据卡; 如仍未出现, 请看 {} (brltty, ModemManager)\n",
    "数据卡的端口打不开: 请看 {} (用户组、udev 规则、ModemManager)\n",
    "没有KR9300E数据卡的端口: 请插入数据卡; 如仍未出现, 请看 README.txt 第五节: 设备管理器的"
    "“端口 (COM 和 LPT)”里应有“Korvan ZOKA Diagnoses”; 没有时, 数据卡的驱动可能没有安装\n",
    "数据卡的端口打不开: 请关闭占用它的程序 (终端程序、数据卡自带的拨号软件), 再重新插拔数据卡; "
    "请看 README.txt 第五节\n",
    // NoUsbSerialPort
    "没有挂在USB设备下的串口\n",
    // OneSerialPort, SerialPorts
    "1个串口:\n",
    "{}个串口:\n",
    // AtPortRole, DownloadPortRole
    "数据卡的AT端口 (正常固件)",
    "数据卡的下载端口 (下载模式)",
    // CanBeOpened, CannotBeOpened
    ", 可以打开",
    "无法打开",
    // PortUsbFields
    "  USB位置 {}  标识 {}  序列号 {}",
    // UsbPortWanted, UsbPortOnce
    "--usb-port 需要一个USB位置, 与--list所示相同, 例如 1-1.3",
    "--usb-port 只能给一次: 一次升级只服务一个位置 (多个位置请用--station)",
    // SlotsWanted, StationAlone
    "--slots 需要1到8之间的位置数, 而不是\"{}\"",
    "--station 不能与 --list 或 --repeat 同用",
    // LogWanted, LogWithList
    "--log 需要一个文件名",
    "--log 不能与 --list 同用",
    // Help
    R"(kr9300e-upgrade: 升级KR9300E数据卡的固件, 与DownLoad_Varro窗口所做的相同, 可在终端上、
通过SSH、从脚本中使用, 也可在产线上一张接一张地升级。

它等待数据卡, 读取其硬件版本号, 从程序所在文件夹取 sumsang.cfg 和 datafile_s (2.00.00)
或 hynix.cfg 和 datafile_h (2.10.00), 检查升级文件, 将数据卡切换到下载模式并发送升级文件。
每一步都是一行带时间的输出; 窗口会在消息框中显示的每条消息也是一行, 并以确定作答。

用法: kr9300e-upgrade [选项]
  --data-dir DIR   从DIR而不是程序所在文件夹读取这四个文件
  --yes, --no      对"升级文件早于2005-06-20, 是否继续?"的回答; 两者都没有时在终端上询问,
                   没有终端时回答否
  --json           每个事件在标准输出上输出一行JSON对象; 给人看的行则输出到标准错误
  --quiet          不输出给人看的行 (与--json同用: 只有事件)
  --trace          加上隐藏的状态行和跟踪输出
  --list           列出串口, 标出数据卡的端口, 并说明无法打开的原因
  --usb-port LOC   只处理插在USB位置LOC上的数据卡 (位置见--list); 其他位置的端口不碰
  --repeat         产线模式: 每张卡之后等待下一张, 直到Ctrl-C
  --log FILE       每张卡结束时向FILE追加一条记录 (时间、位置、端口、版本号、文件、结果、
                   已发送字节数): FILE以.csv结尾时为CSV, 否则每行一个JSON对象
  --count N        产线模式, 共N张卡
  --station        同时升级多张数据卡, 每张一个进程, 每个USB位置一张: AT端口出现在空闲位置上
                   的数据卡即被升级; 与--count N同用时N张后停止, 与--usb-port (可重复)同用
                   时只接这些位置上的数据卡
  --slots N        --station同时升级的数据卡数, 1到8 (不给时为8)
  --help           本说明
  --version        本工具的版本

Ctrl-C立即结束程序, 但正在向数据卡写入升级文件时除外: 此时第一次Ctrl-C要求在几秒内再按
一次, 因为写了一半的数据卡可能无法再启动。SIGTERM让正在写入的数据卡先写完。

退出码 (窗口本身的退出码在--json的"end"事件中, 名为"windowExitCode"):
    0  数据卡确认下载结束: 已升级
    1  升级失败 (端口、连接、数据卡的错误应答)
    2  命令行有误, 或--log的文件无法以追加方式打开; 未碰任何数据卡
    3  数据卡未就绪: 无法读取其版本号或版本号不受支持; 未写入任何内容
    4  升级文件被拒绝: 缺失、无法读取、CRC错误或其日期被拒绝; 未写入任何内容
  129  终端已断开
  130  被Ctrl-C结束
  143  被SIGTERM结束
--list: 有数据卡的端口且可以打开时为0, 否则为1。
产线模式: 要求的每张卡都完成时才为0, 有一张未完成时为1, 在此之前被停止时为130或143。
--station: 接下的每张卡都完成时为0, 否则为1。
)",
};

static_assert(std::size(kEnglish) == size_t(TextId::Count_), "one English text for each id");
static_assert(std::size(kChinese) == size_t(TextId::Count_), "one Chinese text for each id");

constexpr int kUnset = -1;
std::atomic<int> g_language{kUnset};

bool IsEnglishLocale(const std::string& locale) {
    return locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX" ||
           locale.rfind("en", 0) == 0;
}

}  // namespace

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value == nullptr || *value == '\0') continue;
        return IsEnglishLocale(value) ? Language::English : Language::Chinese;
    }
    return Language::Chinese;
}

Language CurrentLanguage() {
    int language = g_language.load();
    if (language == kUnset) {
        language = int(UserLanguage());
        g_language = language;
    }
    return Language(language);
}

void SetLanguage(Language language) {
    g_language = int(language);
}

const char* Text(TextId id) {
    const auto index = size_t(id);
    return CurrentLanguage() == Language::English ? kEnglish[index] : kChinese[index];
}

std::string Text(TextId id, std::initializer_list<std::string> args) {
    const std::string format = Text(id);
    std::string text;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "{}") == 0 && arg != args.end()) {
            text += *arg++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

}  // namespace cli
