/*
 * Builds the table of faults that an upgrade run of the demo program must survive or report, runs
 * one case at a time and judges what the run printed. Each phase of the upgrade has a function
 * that returns its cases as plain data: demo options, an optional change to the scenario's files,
 * the exit code, the texts expected in order, the texts that must not appear and the state of the
 * flash. FaultCases joins them once, on first use. RunCase prepares a fresh scenario, turns the
 * case into options, runs the demo with a time bound and hands the result to Judge, which returns
 * an empty string for a pass or the first difference found. The small builders such as Status,
 * Label and Box must reproduce the demo's trace character for character, because the judging is
 * plain substring search.
 */
#include "FaultMatrix.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Platform.h"
#include "support/UpgradeRig.h"

namespace faults {
namespace {

// The card that never switches: a second detection pass comes about 14 s of the program's
// time (0.7 s real) after the first switch command; the rest is room for a loaded machine.
constexpr int kTwoPassesMs = 4000;
// Every case ends within this bound, or counts as hanging.
constexpr uint32_t kCaseBoundMs = 60000;

// Part of the caption in the trace of each standard box, so it must match the demo's own caption
// exactly.
constexpr char kDemoName[] = "DownLoad_Varro_demo";
// Holds CR and LF as real characters. Box escapes them before the search, so the constants stay in
// the form the program displays.
constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kFailureText[] = "下载程序错误，请重新下载";
constexpr char kReadErrorText[] = "读取卡侧版本号出错\r\n请重新插拔数据卡升级";
constexpr char kMismatchText[] = "版本号匹配错误:";
// The same words as kDeviceErrorText without its closing full stop. Box puts a line end directly
// after the text, so the trace of one box is never taken for the other.
constexpr char kFinalErrorText[] = "下载有错误，请重新运行下载程序";
constexpr char kFileErrorText[] = "file is error. please choose another file!";
constexpr char kLengthErrorText[] = "file length is error. please choose another file!";
constexpr char kCrcErrorText[] = "烧录文件CRC检测错误!";
// Stored without a full stop because the box shows it that way. The status line carries one, which
// LinkErrorShown adds. Cases that end in a link error also use it as the step from which the close
// is counted.
constexpr char kLinkErrorText[] = "串口读自行超时或有误";
constexpr char kDeviceErrorText[] = "下载有错误，请重新运行下载程序。";
constexpr char kUnrecognisedText[] =
    "向omap下载了一个数据包后，\r\n收到了omap的未认知上行应答消息！";

constexpr char kDetecting[] = "设备检测中...";
constexpr char kReadingVersion[] = "正在读取硬件版本号";
constexpr char kSwitching[] = "正在设置下载标记位及重启数据卡...";
constexpr char kSearching[] = "正在查找下载端口（请确保已插入数据卡）...";
constexpr char kUpgrading[] = "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作";
// The main label after a failure that leaves the window open.
constexpr char kImageRejected[] = "升级失败，升级文件有误\r\n请换用完好的升级文件后重新运行本工具";
constexpr char kOpenFailed[] = "升级失败，无法打开下载端口\r\n请重新插拔数据卡后重新运行本工具";
constexpr char kLinkFailed[] = "升级失败，数据卡无应答\r\n请重新插拔数据卡后重新运行本工具";
constexpr char kCardRefused[] = "升级失败，数据卡报告下载错误\r\n请重新插拔数据卡后重新运行本工具";
// The steps a close is counted from: the display text holds no CR.
constexpr char kUpgradingStep[] = "升级进行中...";

constexpr char kForever[] = "86400000";        // the longest delay the demo takes: a day
constexpr char kNoise[] = "bytes:FFFFFFFFFF";  // five bytes of line noise: byte 1 is 0xFF

// The line end is part of what is searched for, so the text must be the whole status. For example,
// Status("找到串口2:") matches a pass that found no port, but not the line "找到串口2:ttyUSB0".
std::string Status(const std::string& text) {
    return "status: " + text + "\n";
}
std::string Label(const std::string& text) {
    return rig::LabelTrace(IDC_MAIN_LABEL, text);
}
// The caption and icon come as one string, such as "ERROR, stop". Only the text is escaped, which
// keeps a box with several display lines on one line of the trace.
std::string Box(const std::string& captionAndIcon, const std::string& text) {
    return "message box [" + captionAndIcon + "]: " + platform::EscapeForTrace(text) + "\n";
}
std::string StandardBox(const std::string& text) {
    return Box(std::string(kDemoName) + ", warning", text);
}
// `line` is given with its real CR and LF and escaped here, as the trace does. `after` follows the
// closing quote and tells why the reading stopped, for example " (then no more bytes)"; it stays
// empty when the line ended with its LF.
std::string VersionLine(int number, const std::string& line, const std::string& after = "") {
    return "version reply line " + std::to_string(number) + ": \"" +
           platform::EscapeForTrace(line) + "\"" + after + "\n";
}
std::string Posted(const std::string& message) {
    return "post " + message + "\n";
}

// T is deduced from the second argument alone, since a braced list gives no type for a vector
// parameter. So callers may write the first part in braces, but the second must be a real vector,
// such as the result of Completed(). The first is taken by value and extended in place.
template <typename T>
std::vector<T> Join(std::vector<T> first, const std::vector<T>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// --- the image and its datagrams ---------------------------------------------------------

const e2e::VersionFiles& Files() {
    // Built once and shared by the whole table, so the expected sizes, the changed images and the
    // flash comparison all rest on the same segments.
    static const e2e::VersionFiles files = e2e::SamsungFiles();
    return files;
}

// The real size of each data datagram's chunk, in the order sent.
std::vector<int> ChunkSizes() {
    // Each segment is cut on its own, so a datagram never spans two segments and the last chunk of
    // each may be short. With a payload of 256, segments of 600 and 300 bytes give 256, 256, 88,
    // 256, 44. An empty segment adds nothing. The payload size must be above zero, or `left` would
    // never shrink.
    std::vector<int> sizes;
    for (const e2e::TestSegment& segment : Files().segments) {
        for (size_t left = segment.data.size(); left > 0;) {
            const size_t chunk = std::min<size_t>(left, Files().payloadSize);
            sizes.push_back(int(chunk));
            left -= chunk;
        }
    }
    return sizes;
}

// Counts data datagrams only; the final datagram that closes the transfer is not among them and
// has its own cases.
int DatagramCount() {
    return int(ChunkSizes().size());
}

// The progress status once `datagrams` data datagrams have been acknowledged.
std::string SentStatus(int datagrams) {
    // Sums the real chunk sizes, not whole payloads, so short chunks count as they are. With
    // chunks of 256, 256 and 88, two acknowledged datagrams give 512 of 600. Zero is valid and
    // gives the status before the first acknowledgement, which EndsWithBox needs for a fault at
    // datagram 1.
    const std::vector<int> sizes = ChunkSizes();
    int sent = 0, total = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        total += sizes[i];
        if (int(i) < datagrams) sent += sizes[i];
    }
    return Status("下载数据.....(已下载" + std::to_string(sent) + "字节[共" +
                  std::to_string(total) + "字节])");
}

// Copies just the entry and data of each segment; all other fields of the recipe keep their
// defaults. It returns a new recipe on each call, so a case may alter its copy without touching
// the others.
imagetool::ImageRecipe SamsungRecipe() {
    imagetool::ImageRecipe recipe;
    for (const e2e::TestSegment& segment : Files().segments) {
        imagetool::SegmentRecipe entry;
        entry.entry = segment.entry;
        entry.data = segment.data;
        recipe.segments.push_back(entry);
    }
    return recipe;
}

// Replaces the card's image with what `change` makes of the sample's layout.
std::function<void(const e2e::DemoScenario&)> ImageWith(
    std::function<void(imagetool::ImageRecipe&)> change) {
    // The change is captured by value because the returned function is kept in the case table and
    // runs much later. It is applied before the image is built, so the image is consistent with
    // the changed layout and reaches the check that the case is aimed at, instead of failing the
    // CRC first.
    return [change](const e2e::DemoScenario& scenario) {
        imagetool::ImageRecipe recipe = SamsungRecipe();
        change(recipe);
        scenario.WriteFile(Files().imageName, imagetool::BuildImage(recipe));
    };
}

// Unlike ImageWith, the change works on the finished bytes. The CRC trailer then no longer fits,
// unless the change repairs it itself as Image_WrongLength does.
std::function<void(const e2e::DemoScenario&)> ImageBytes(
    std::function<void(std::vector<uint8_t>&)> change) {
    return [change](const e2e::DemoScenario& scenario) {
        std::vector<uint8_t> bytes = imagetool::BuildImage(SamsungRecipe());
        change(bytes);
        scenario.WriteFile(Files().imageName, bytes);
    };
}

// A linear congruential generator with a fixed start, so each run gets the same bytes. The state
// wraps at 32 bits by unsigned arithmetic, and the top byte is taken because the low bits of such
// a generator repeat in short cycles. The first byte is 0xA7.
std::vector<uint8_t> Garbage(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 0x5EED;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// --- the texts of common endings ---------------------------------------------------------

std::vector<std::string> Completed() {
    // The tail of every run that succeeds. Judge recognises an expected success by the box in this
    // list, so a successful case must include it, or that box counts as unexpected.
    return {Posted("WM_DL_PROGRESS(100, 0)"), StandardBox(kCompleteText)};
}

// The closing box of runs that end with exit code 1 after a failed upgrade. Judge forbids the same
// box for cases whose window stays open.
std::vector<std::string> UpgradeFailed() {
    return {StandardBox(kFailureText)};
}

// The order matters: the worker's post comes first, and the status line, the label and the box
// follow as the window handles it.
std::vector<std::string> LinkErrorShown() {
    return {Posted("WM_DL_LINK_ERROR(0, 0)"), Status(std::string(kLinkErrorText) + "。"),
            Label(kLinkFailed), Box("ERROR, stop", kLinkErrorText)};
}

// `send` counts from 0, so a refusal of the third send is 2. The post shows the code in decimal
// and the status in hexadecimal; for the codes 1 to 3 used here both look alike. The buffer has
// ample room for the word, the wide colon and eight hex digits.
std::vector<std::string> DeviceErrorShown(int code, int send) {
    char status[32];
    std::snprintf(status, sizeof status, "error：%x", unsigned(code));
    return {Status("dl:check error1, 6, " + std::to_string(send)),
            Posted("WM_DL_DEVICE_ERROR(" + std::to_string(code) + ", 0)"), Status(status),
            Label(kCardRefused), Box("ERROR, stop", kDeviceErrorText)};
}

// The final reply judged as another code: the box names byte 1 as it then stands.
std::vector<std::string> FinalReplyRefused(const std::string& box) {
    // The progress of 100 comes before the refusal, because all data datagrams are acknowledged by
    // then and only the final reply is judged badly. The failure box then closes the run.
    return Join({Posted("WM_DL_PROGRESS(100, 0)"), Status("333"), StandardBox(box)},
                UpgradeFailed());
}

// --- the cells -----------------------------------------------------------------------------

const char kAtSearch[] = "AT search";
const char kVersionExchange[] = "version exchange";
const char kValidation[] = "image validation";
const char kSwitch[] = "switch";
const char kPortSearch[] = "port search";
const char kHandshake[] = "handshake";
const char kPreparation[] = "download preparation";
const char kFinal[] = "final datagram";

// Two cases never leave the search, so the demo must close the window for them. Their expected
// line is listed twice on purpose: each entry is searched for behind the one before, so two equal
// entries demand two passes and prove that the search goes on. The third case fails twice and then
// completes.
std::vector<FaultCase> AtSearchCases() {
    return {
        {.name = "AtSearch_PortNeverAppears",
         .phase = kAtSearch,
         .fault = "port never appearing",
         .options = {"--unplugged"},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kDetecting,
         .texts = {Label(kDetecting), Status("找到串口2:"), Status("找到串口2:")},
         .absent = {Label(kReadingVersion)},
         .note = "a pass every two seconds, without end"},
        {.name = "AtSearch_PortCannotBeOpened",
         .phase = kAtSearch,
         .fault = "port that cannot be opened",
         .options = {"--at-open-failures", "1000000000"},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kDetecting,
         .texts = {Status("找到串口2:ttyUSB0"),
                   "cannot open the AT port ttyUSB0; trying again in the next pass\n",
                   "cannot open the AT port ttyUSB0; trying again in the next pass\n"},
         .absent = {Label(kReadingVersion)},
         .note = "tried again every two seconds, without end"},
        {.name = "AtSearch_PortOpensAtTheThirdPass",
         .phase = kAtSearch,
         .fault = "port that cannot be opened, twice",
         .options = {"--at-open-failures", "2"},
         .exitCode = 0,
         .texts = Join({"cannot open the AT port ttyUSB0; trying again in the next pass\n",
                        "cannot open the AT port ttyUSB0; trying again in the next pass\n",
                        Label(kReadingVersion)},
                       Completed()),
         .flash = Flash::HoldsImage},
    };
}

// A first reply line that the version check refuses: the process ends with exit code 0.
FaultCase UnreadableVersion(std::string name, std::string fault, std::vector<std::string> options,
                            std::string traceOfLine1, std::string note = "") {
    // The label proves that the version query was reached, and the absent button text proves that
    // the run ended before the image was looked at. `traceOfLine1` is the raw line as the demo
    // traces it, so the case also checks why it was refused.
    return {.name = std::move(name),
            .phase = kVersionExchange,
            .fault = std::move(fault),
            .options = std::move(options),
            .exitCode = 0,
            .texts = {Label(kReadingVersion), std::move(traceOfLine1), StandardBox(kReadErrorText)},
            .absent = {"press burn-file button"},
            .note = std::move(note)};
}

FaultCase MismatchedVersion(std::string name, std::string fault, std::vector<std::string> options,
                            const std::string& shownVersion,
                            std::function<void(const e2e::DemoScenario&)> prepare = {},
                            std::string note = "") {
    // `shownVersion` is appended to the mismatch text unchanged, so it shows exactly what was cut
    // from the reply: " 2.00.00" keeps the blank after the colon, and a line without a colon gives
    // an empty string. `prepare` may stay empty; RunCase then skips it.
    return {.name = std::move(name),
            .phase = kVersionExchange,
            .fault = std::move(fault),
            .options = std::move(options),
            .prepare = std::move(prepare),
            .exitCode = 0,
            .texts = {Label(kReadingVersion), StandardBox(kMismatchText + shownVersion)},
            .absent = {"press burn-file button"},
            .note = std::move(note)};
}

std::vector<FaultCase> VersionCases() {
    return {
        UnreadableVersion("Version_NoReply", "no reply", {"--reply-style", "none"},
                          VersionLine(1, "", " (then no more bytes)"),
                          "the line's silence bound ends the wait"),
        UnreadableVersion("Version_ShortReplyCutInLine1", "short reply (line 1 cut)",
                          {"--raw-reply", "\\r\\n^HVER:2.0"},
                          VersionLine(1, "\r\n^HVER:2.0", " (then no more bytes)")),
        {.name = "Version_ShortReplyWithoutLine2",
         .phase = kVersionExchange,
         .fault = "short reply (line 2 missing)",
         .options = {"--raw-reply", "\\r\\n^HVER:2.00.00\\r\\n"},
         .exitCode = 0,
         .texts = Join({VersionLine(1, "\r\n^HVER:2.00.00\r\n"),
                        VersionLine(2, "", " (then no more bytes)"), "press burn-file button"},
                       Completed()),
         .flash = Flash::HoldsImage,
         .note = "line 2 is read but not examined"},
        UnreadableVersion("Version_Garbage", "garbage", {"--raw-reply", "#@!%&*\\r\\n"},
                          VersionLine(1, "#@!%&*\r\n")),
        UnreadableVersion("Version_ErrorReply", "error code (ERROR line)",
                          {"--raw-reply", "\\r\\nERROR\\r\\n"}, VersionLine(1, "\r\nERROR\r\n")),
        UnreadableVersion("Version_EchoedCommand", "garbage (the query echoed first)",
                          {"--reply-style", "echo"}, VersionLine(1, "\r\nAT^HVER=\r\n")),
        UnreadableVersion("Version_LineTooLong", "garbage (line longer than 29 bytes)",
                          {"--reply-style", "long"}, "(no LF within the line's length)\n"),
        MismatchedVersion("Version_Unrecognised", "unrecognised version", {"--version", "3.00.00"},
                          "3.00.00"),
        MismatchedVersion("Version_BlankAfterColon", "unrecognised version (blank after colon)",
                          {"--reply-style", "blank"}, " 2.00.00"),
        MismatchedVersion("Version_NoColon", "unrecognised version (no colon)",
                          {"--reply-style", "no-colon"}, "", {},
                          "the text from the line's start to its first CR is empty"),
        MismatchedVersion(
            "Version_ConfigurationMissing", "configuration file missing", {}, "2.00.00",
            [](const e2e::DemoScenario& s) { s.RemoveFile(Files().configName); },
            "a supported version whose configuration cannot be read is shown as a mismatch"),
        {.name = "Version_Disconnect",
         .phase = kVersionExchange,
         .fault = "disconnect",
         .options = {"--reply-style", "none", "--unplug-at", "version-query"},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kReadingVersion,
         .texts = {"card: pulled out at the version query\n",
                   VersionLine(1, "", " (the port went away)"), Label(kDetecting),
                   Status("找到串口2:")},
         .absent = {StandardBox(kReadErrorText), "press burn-file button"},
         .note = "a port that goes away is looked for again, every two seconds"},
    };
}

// A rejected image: the window stays open with the box of the check.
FaultCase RejectedImage(std::string name, std::string fault,
                        std::function<void(const e2e::DemoScenario&)> prepare, std::string trace,
                        const std::string& box) {
    // The box text also serves as the step from which the close is counted. The window stays open
    // after the rejection, so without a close the run would last until its bound. The missing
    // label for the switch proves that the card was left alone.
    return {.name = std::move(name),
            .phase = kValidation,
            .fault = std::move(fault),
            .prepare = std::move(prepare),
            .exitCode = kKeepsRunning,
            .closeAfterStep = box,
            .texts = {"press burn-file button", std::move(trace), StandardBox(box),
                      Status("文件验证失败"), Label(kImageRejected)},
            .absent = {Label(kSwitching)},
            .note = "no job: detection and supervisor wait for one without end"};
}

FaultCase CrcRejected(std::string name, std::string fault,
                      std::function<void(const e2e::DemoScenario&)> prepare) {
    // Differs from RejectedImage in its end: after the CRC box the process leaves by itself with
    // exit code 0, so no close step is given and no label or status of a rejected file is
    // expected.
    return {.name = std::move(name),
            .phase = kValidation,
            .fault = std::move(fault),
            .prepare = std::move(prepare),
            .exitCode = 0,
            .texts = {"press burn-file button", "经CRC检测，为错误文件。请重选文件！\n",
                      StandardBox(kCrcErrorText)},
            .absent = {Label(kSwitching)}};
}

std::vector<FaultCase> ValidationCases() {
    // The cases show the order of the checks. Cut or random bytes already fail the CRC, so a case
    // meant for a later check must carry a fitting trailer. The empty file is the exception and is
    // refused for its length. An old build date leads to a question, and the answer decides
    // between rejection and a full upgrade.
    return {
        {.name = "Image_Missing",
         .phase = kValidation,
         .fault = "file missing",
         .prepare = [](const e2e::DemoScenario& s) { s.RemoveFile(Files().imageName); },
         .exitCode = 1,
         .texts = {"press burn-file button", StandardBox("打开升级文件失败!")}},
        RejectedImage(
            "Image_Unreadable", "file that cannot be read (a folder)",
            [](const e2e::DemoScenario& s) {
                // The file has to go first, since a folder cannot be created under a name that a
                // file still holds. Opening the folder then works but reading it fails, which
                // gives the read error in place of the one for a missing file.
                s.RemoveFile(Files().imageName);
                std::filesystem::create_directory(s.File(Files().imageName));
            },
            "read file error! Is a directory\n", kFileErrorText),
        RejectedImage(
            "Image_Empty", "short file (empty)",
            [](const e2e::DemoScenario& s) { s.WriteFile(Files().imageName, {}); },
            "文件长度有误！请重新选择文件\n", kLengthErrorText),
        CrcRejected("Image_Truncated", "short file (cut 1000 bytes before its end)",
                    ImageBytes([](std::vector<uint8_t>& b) { b.resize(b.size() - 1000); })),
        CrcRejected(
            "Image_Garbage", "garbage",
            [](const e2e::DemoScenario& s) { s.WriteFile(Files().imageName, Garbage(4096)); }),
        CrcRejected("Image_CrcMismatch", "CRC trailer differs",
                    ImageBytes([](std::vector<uint8_t>& b) { b.back() ^= 0x01; })),
        RejectedImage(
            "Image_UnrecognisedType", "unrecognised segment type",
            ImageWith([](imagetool::ImageRecipe& recipe) { recipe.segments[0].type = 0x55; }),
            "文件数据类型有误！请重选文件。\n", "file type is error. please choose another file!"),
        RejectedImage("Image_WrongLength", "one byte too many",
                      ImageBytes([](std::vector<uint8_t>& b) {
                          // Puts the extra byte ahead of the two trailer bytes. Added at the very
                          // end, it would shift the trailer instead.
                          b.insert(b.end() - 2, 0x00);
                          // Without this the CRC check would refuse the file first and the length
                          // check would not be reached.
                          imagetool::FixCrcTrailer(b);
                      }),
                      "文件长度有误！请重新选择文件\n", kLengthErrorText),
        RejectedImage("Image_Rrload", "kind 3 with rrload",
                      ImageWith([](imagetool::ImageRecipe& recipe) {
                          // The rejection needs both changes together: the kind set to 3 and a
                          // segment with entry 2. The sample's own segments stay in place before
                          // the added one.
                          recipe.kind = 3;
                          imagetool::SegmentRecipe rrload;
                          rrload.entry = 2;
                          rrload.data = {1, 2, 3};
                          recipe.segments.push_back(rrload);
                      }),
                      "文件非法：包含有不合法的数据段rrload!\n", kFileErrorText),
        {.name = "Image_OldDateCancelled",
         .phase = kValidation,
         .fault = "old build date, cancelled",
         .options = {"--date-answer", "cancel"},
         .prepare = ImageWith([](imagetool::ImageRecipe& recipe) { recipe.year = 2004; }),
         .exitCode = kKeepsRunning,
         .closeAfterStep = kFileErrorText,
         .texts = {"date question: 版本时间2004年3月24日\n", "date question cancelled\n",
                   "version information of file is not correct.\n", StandardBox(kFileErrorText),
                   Status("文件验证失败"), Label(kImageRejected)},
         .absent = {Label(kSwitching)}},
        {.name = "Image_OldDateAccepted",
         .phase = kValidation,
         .fault = "old build date, accepted",
         .prepare = ImageWith([](imagetool::ImageRecipe& recipe) { recipe.year = 2004; }),
         .exitCode = 0,
         .texts = Join({"date question answered OK\n", Status("文件验证通过。")}, Completed()),
         .flash = Flash::HoldsImage},
    };
}

std::vector<FaultCase> SwitchCases() {
    // A card that ignores the command stays on its AT port, so the next detection pass finds it
    // and goes through version, image and switch again. That is why Switch_IgnoredOnce expects the
    // version label a second time behind the ignored command. Switch_NeverObeyed waits longer
    // before the close, because it has to see the second command as well.
    return {
        {.name = "Switch_IgnoredOnce",
         .phase = kSwitch,
         .fault = "no reply (command ignored once)",
         .options = {"--no-switch", "1"},
         .exitCode = 0,
         .texts = Join(
             {"card: ignored switch command 1 of 1, stays on its AT port\n", Label(kReadingVersion),
              "press burn-file button", Label(kSwitching), "card: rebooting mode\n"},
             Completed()),
         .flash = Flash::HoldsImage,
         .note = "the next detection pass switches the card again"},
        {.name = "Switch_NeverObeyed",
         .phase = kSwitch,
         .fault = "no reply (command always ignored)",
         .options = {"--no-switch", "1000000000"},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kSwitching,
         .closeAfterMs = kTwoPassesMs,
         .texts = {"card: ignored switch command 1 of 1000000000, stays on its AT port\n",
                   Label(kReadingVersion), "press burn-file button",
                   "card: ignored switch command 2 of 1000000000, stays on its AT port\n"},
         .absent = {"card: rebooting mode"},
         .note = "switched again every pass, about 14 s apart, while the download worker "
                 "searches"},
        {.name = "Switch_Disconnect",
         .phase = kSwitch,
         .fault = "disconnect (before the command)",
         .options = {"--unplug-at", "switch"},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kSwitching,
         .texts = {"card: pulled out before the switch command\n",
                   Status("ddload_str error first time"), Status("找到串口2:")},
         .absent = {"card: rebooting mode"},
         .note = "the download worker searches for a port that never comes"},
    };
}

std::vector<FaultCase> PortSearchCases() {
    // The two open-failure cases mark the limit from both sides: four failures and a success at
    // the fifth attempt complete the upgrade, a fifth failure posts the open error and ends with
    // exit code 1. Texts that another thread writes go into `alsoShown`, where their place in the
    // output does not matter.
    return {
        {.name = "PortSearch_PortNeverAppears",
         .phase = kPortSearch,
         .fault = "port never appearing",
         .options = {"--reboot-delay-ms", kForever},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kSearching,
         // The download worker searches from the job on; the switch comes a moment later.
         .texts = {"card: rebooting mode\n"},
         .absent = {"card: download mode", Label(kUpgrading)},
         .note = "searched for every 10 ms, without end"},
        {.name = "PortSearch_PortAppearsLate",
         .phase = kPortSearch,
         .fault = "port appearing late (20 s)",
         .options = {"--reboot-delay-ms", "20000"},
         .exitCode = 0,
         .texts = Join({Label(kSearching), Label(kUpgrading)}, Completed()),
         .alsoShown = {"card: download mode\n"},  // traced by the card's watcher
         .flash = Flash::HoldsImage},
        {.name = "PortSearch_OpensAtTheFifthAttempt",
         .phase = kPortSearch,
         .fault = "port that cannot be opened, four times",
         .options = {"--download-open-failures", "4"},
         .exitCode = 0,
         .texts =
             Join({"cannot open download port ttyACM0\n", "cannot open download port ttyACM0\n",
                   "cannot open download port ttyACM0\n", "cannot open download port ttyACM0\n",
                   Label(kUpgrading)},
                  Completed()),
         .absent = {"WM_DL_OPEN_FAILED"},
         .flash = Flash::HoldsImage},
        {.name = "PortSearch_PortCannotBeOpened",
         .phase = kPortSearch,
         .fault = "port that cannot be opened",
         .options = {"--download-open-failures", "5"},
         .exitCode = 1,
         .texts =
             Join({"cannot open download port ttyACM0\n", "cannot open download port ttyACM0\n",
                   "cannot open download port ttyACM0\n", "cannot open download port ttyACM0\n",
                   "cannot open download port ttyACM0\n", Posted("WM_DL_OPEN_FAILED(0, 0)")},
                  UpgradeFailed()),
         // The window's box and the supervisor's come from two threads, in either order.
         .alsoShown = {Label(kOpenFailed),
                       Box(std::string(kDemoName) + ", none", "failed: open com - ")},
         .absent = {Label(kUpgrading)}},
    };
}

std::vector<FaultCase> HandshakeCases() {
    // Silence alone never ends the handshake, so Handshake_NoReply needs a close, and a reply
    // after 10 s still leads to a complete upgrade. A port that goes away does end it, because the
    // write fails. The connected message must be absent in both cases without a reply.
    return {
        {.name = "Handshake_NoReply",
         .phase = kHandshake,
         .fault = "no reply",
         .options = {"--ready-delay-ms", kForever},
         .exitCode = kKeepsRunning,
         .closeAfterStep = kUpgradingStep,
         .texts = {Label(kUpgrading), Status("ReadFile from varro card"), Status("ReadFile over")},
         .absent = {"WM_DL_CONNECTED"},
         .note = "0x7E about every 20 ms, without end"},
        {.name = "Handshake_LateReply",
         .phase = kHandshake,
         .fault = "late reply (10 s)",
         .options = {"--ready-delay-ms", "10000"},
         .exitCode = 0,
         .texts = Join({Status("ReadFile check successfully"), Posted("WM_DL_CONNECTED(0, 0)")},
                       Completed()),
         .flash = Flash::HoldsImage},
        {.name = "Handshake_Disconnect",
         .phase = kHandshake,
         .fault = "disconnect",
         .options = {"--ready-delay-ms", kForever, "--unplug-at", "handshake"},
         .exitCode = 1,
         .texts =
             Join({"card: pulled out in the handshake\n", Status("WriteFile error first time")},
                  UpgradeFailed()),
         .absent = {"WM_DL_CONNECTED"}},
    };
}

std::vector<FaultCase> PreparationCases() {
    // The image is removed at the switch, after validation and before the transfer. The connected
    // message is therefore still expected, and the error box must come after it. No data datagram
    // may be written.
    return {
        {.name = "Preparation_ImageGone",
         .phase = kPreparation,
         .fault = "image file gone",
         .options = {"--remove-image-on-switch"},
         .exitCode = 1,
         .texts = {"demo: removed ", Posted("WM_DL_CONNECTED(0, 0)"),
                   Box("ERROR, stop", "下载文件出现错误")},
         .absent = {"dl:WriteFile"},
         .note = "the image was accepted, then deleted before the transfer opens it"},
    };
}

// --- data datagrams ------------------------------------------------------------------------

struct Position {
    // Goes into the case's name as it stands and into its phase in lower case.
    const char* name;
    int datagram;  // from 1
};

// OnePositionCases picks entries by index, so the order must stay first, middle, last. The middle
// is a fixed 3, which lies between the others only while the image gives more than three
// datagrams.
std::vector<Position> Positions() {
    return {{"First", 1}, {"Middle", 3}, {"Last", DatagramCount()}};
}

// --reply for the sends first..last (frames counted from 1, resends included).
std::vector<std::string> Replies(int first, int last, const std::string& answer) {
    // One frame is written as a single number and several as a range: Replies(3, 3, "silent")
    // gives "3=silent", and Replies(3, 5, "0x01") gives "3-5=0x01". Both ends are included.
    const std::string frames =
        first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
    return {"--reply", frames + "=" + answer};
}

// A case at one datagram; no resends come before it, so its first send is frame `datagram`.
FaultCase AtDatagram(const Position& at, const std::string& faultName, std::string fault) {
    // For the middle position and "NoReply" this gives the name DatagramMiddle_NoReply and the
    // phase "datagram 3 (middle)". The caller still has to set options, texts and the expected
    // end.
    FaultCase c;
    c.name = "Datagram" + std::string(at.name) + "_" + faultName;
    c.phase = "datagram " + std::to_string(at.datagram) + " (" + at.name + ")";
    std::transform(c.phase.begin(), c.phase.end(), c.phase.begin(), ::tolower);
    c.fault = std::move(fault);
    return c;
}

// The transfer ends with a box and the window stays open.
void EndsWithBox(FaultCase& c, const Position& at, const std::string& step,
                 std::vector<std::string> texts) {
    // The status before the faulty datagram must be shown and the one that would count it must
    // not, which pins the fault to this datagram. For datagram 1 the first of them is the status
    // with 0 bytes. Texts, absent texts and note are overwritten, so a case must make its own
    // changes after this call.
    c.exitCode = kKeepsRunning;
    c.closeAfterStep = step;
    c.texts = Join({SentStatus(at.datagram - 1)}, texts);
    c.absent = {SentStatus(at.datagram)};
    c.note = "a transfer that ends without state 4 leaves the window open";
}

// Adds the successful ending behind the case's own texts. The flash is checked too, because the
// completion box alone does not prove that the card holds the image. The note is left as it is.
void Completes(FaultCase& c, std::vector<std::string> texts, Flash flash = Flash::HoldsImage) {
    c.exitCode = 0;
    c.texts = Join(texts, Completed());
    c.flash = flash;
}

// Only one frame is left unanswered, and that is enough: a missing reply is not followed by
// another send, unlike an unrecognised one.
FaultCase NoReplyAt(const Position& at) {
    FaultCase c = AtDatagram(at, "NoReply", "no reply");
    c.options = Replies(at.datagram, at.datagram, "silent");
    EndsWithBox(c, at, kLinkErrorText,
                Join({Status("dl:ReadFile return error2, 4, 0")}, LinkErrorShown()));
    return c;
}

// The single byte that arrives is byte 0, while the tool judges byte 1, which keeps its value from
// the reply before. So the outcome depends on the position, and the refusal itself is never seen.
FaultCase ShortRefusalAt(const Position& at) {
    const int p = at.datagram;
    FaultCase c = AtDatagram(at, "ShortRefusal", "short reply (1 byte of 0x02)");
    c.options = Replies(p, p, "short:1:0x02");
    // At the first datagram the old byte comes from the handshake and is not an acknowledgement,
    // so the datagram is sent again and the flash is complete. The first number in "try write
    // again" and "check ok" matches the bytes received: 1 for the short reply, 5 for the full one.
    if (p == 1) {
        Completes(
            c, {Status("dl:check error2, 7, 0"), Status("dl:try write again after failure, 1, 0"),
                Status("dl:check ok, 5, 1")});
        c.note = "byte 1 is still the handshake's 0x80: unrecognised, sent again";
        return c;
    }
    Completes(c, {SentStatus(p - 1), Status("dl:check ok, 1, 0"), SentStatus(p)},
              Flash::LacksDatagram);
    c.note =
        "byte 1 is still the last 0x81: taken as accepted, although the card refused the "
        "datagram; the tool reports success with a hole in the flash";
    return c;
}

// Only the first send gets noise. Byte 1 is then 0xFF, which is unrecognised, so send 0 is
// repeated and send 1 is accepted; the last number in the status lines is that send count.
FaultCase GarbageAt(const Position& at) {
    const int p = at.datagram;
    FaultCase c = AtDatagram(at, "Garbage", "garbage (5 bytes of 0xFF)");
    c.options = Replies(p, p, kNoise);
    Completes(c, {SentStatus(p - 1), Status("dl:check error2, 7, 0"),
                  Status("dl:try write again after failure, 5, 0"), Status("dl:check ok, 5, 1"),
                  SentStatus(p)});
    return c;
}

// Holds for codes from 1 to 9 only, since the digit is put behind a fixed "0x0": code 2 gives the
// answer "0x02" and the name part "Code02". The code is reported at once, at send 0, without
// another try.
FaultCase ErrorCodeAt(const Position& at, uint8_t code) {
    const std::string hex = "0x0" + std::to_string(code);
    FaultCase c = AtDatagram(at, "Code0" + std::to_string(code), "error code " + hex);
    c.options = Replies(at.datagram, at.datagram, hex);
    EndsWithBox(c, at, kDeviceErrorText, DeviceErrorShown(code, 0));
    return c;
}

// A wrapper with the signature of DatagramCell, as a table entry can pass nothing but the
// position.
FaultCase Code02At(const Position& at) {
    return ErrorCodeAt(at, card::DL_REPLY_ERROR2);
}

FaultCase Code03At(const Position& at) {
    return ErrorCodeAt(at, card::DL_REPLY_ERROR3);
}

// Resends are frames of their own, so three refusals at datagram 3 cover frames 3 to 5. The first
// two lead to another send, numbered 0 and 1 in the status; the third, at send 2, is reported as a
// device error. Code01Twice checks the other side of this limit.
FaultCase Code01ThreeTimesAt(const Position& at) {
    FaultCase c = AtDatagram(at, "Code01ThreeTimes", "error code 0x01 to three sends");
    c.options = Replies(at.datagram, at.datagram + 2, "0x01");
    EndsWithBox(c, at, kDeviceErrorText,
                Join({Status("dl:try write again after failure, 5, 1")},
                     DeviceErrorShown(card::DL_REPLY_RESEND, 2)));
    return c;
}

// Five sends are frames p to p + 4. The fourth refusal, at send 3, still brings another try; the
// fifth, at send 4, shows its own box and then ends as a link error. UnrecognisedFourTimes covers
// the last count that still succeeds.
FaultCase UnrecognisedFiveTimesAt(const Position& at) {
    FaultCase c = AtDatagram(at, "UnrecognisedFiveTimes", "unrecognised code 0x55, five sends");
    c.options = Replies(at.datagram, at.datagram + 4, "0x55");
    EndsWithBox(c, at, kLinkErrorText,
                Join({Status("dl:try write again after failure, 5, 3"),
                      Status("dl:check error3, 5, 4"), Box("下载错误, stop", kUnrecognisedText)},
                     LinkErrorShown()));
    return c;
}

// The port goes away instead of an answer, so the read itself fails and leaves an extra status
// line ahead of the one that NoReplyAt expects. From there both end alike.
FaultCase DisconnectAt(const Position& at) {
    FaultCase c = AtDatagram(at, "Disconnect", "disconnect (no answer)");
    c.options = Replies(at.datagram, at.datagram, "disconnect");
    EndsWithBox(
        c, at, kLinkErrorText,
        Join({Status("dl:ReadFile return error1, 3, 0"), Status("dl:ReadFile return error2, 4, 0")},
             LinkErrorShown()));
    return c;
}

FaultCase DisconnectAfterAckAt(const Position& at) {
    const int p = at.datagram;
    FaultCase c = AtDatagram(at, "DisconnectAfterAck", "disconnect (after the answer)");
    // Pulled out as the tool writes its next datagram: the card's own ack-disconnect races
    // that write.
    c.options = {"--unplug-at", "after-datagram:" + std::to_string(p)};
    // Behind the last data datagram the next write is the final datagram, so the loss is met in
    // another phase: it is judged as a refused final reply and ends with exit code 1, not with a
    // link error and an open window.
    if (p == DatagramCount()) {
        c.exitCode = 1;
        c.texts = FinalReplyRefused("收到其他上行消息:  81");
        c.note = "the final datagram's read finds the port gone: byte 1 is still 0x81";
        return c;
    }
    c.exitCode = kKeepsRunning;
    c.closeAfterStep = kLinkErrorText;
    // Datagram p was acknowledged before the card was pulled out, so its status is expected here,
    // and only the status of p + 1 must be missing. EndsWithBox expects one datagram less and does
    // not fit.
    c.texts = Join({SentStatus(p), Status("dl:WriteFile, 0, 0"), "card: pulled out after "},
                   LinkErrorShown());
    c.absent = {SentStatus(p + 1), "process exit, code 1"};
    c.note = "the next write finds the port gone: a link error, as a read that brings nothing";
    return c;
}

// The faults asked for at every position.
using DatagramCell = FaultCase (*)(const Position&);
// Each entry is called once per position, so an added function yields three cases. It has to cope
// with the first datagram, where no acknowledgement came before, and with the last, where the
// final datagram follows.
constexpr DatagramCell kAtEveryPosition[] = {
    NoReplyAt,
    GarbageAt,
    ShortRefusalAt,
    Code02At,
    Code03At,
    Code01ThreeTimesAt,
    UnrecognisedFiveTimesAt,
    DisconnectAt,
    DisconnectAfterAckAt,
};

// Faults that end the same at every position, asked for at one of them.
std::vector<FaultCase> OnePositionCases() {
    // These cases stay just below the limits for repeated sends: 0x01 once and twice, where three
    // end the transfer, and 0x55 four times, where five do. The last number of "check ok" equals
    // the number of refusals before it.
    const Position first = Positions()[0], middle = Positions()[1], last = Positions()[2];
    FaultCase once = AtDatagram(first, "Code01Once", "error code 0x01 once");
    once.options = Replies(1, 1, "0x01");
    Completes(once,
              {Status("dl:try write again after failure, 5, 0"), Status("dl:check ok, 5, 1")});

    FaultCase twice = AtDatagram(last, "Code01Twice", "error code 0x01 to two sends");
    twice.options = Replies(last.datagram, last.datagram + 1, "0x01");
    Completes(twice,
              {SentStatus(last.datagram - 1), Status("dl:try write again after failure, 5, 1"),
               Status("dl:check ok, 5, 2")});

    FaultCase four =
        AtDatagram(middle, "UnrecognisedFourTimes", "unrecognised code 0x55, four sends");
    four.options = Replies(middle.datagram, middle.datagram + 3, "0x55");
    Completes(four, {Status("dl:try write again after failure, 5, 3"), Status("dl:check ok, 5, 4"),
                     SentStatus(middle.datagram)});
    return {once, twice, four};
}

std::vector<FaultCase> DatagramCases() {
    // Groups the cases by position, not by fault: nine at each of three positions, then the three
    // from OnePositionCases, 30 in all.
    std::vector<FaultCase> cases;
    for (const Position& at : Positions()) {
        for (const DatagramCell cell : kAtEveryPosition) cases.push_back(cell(at));
    }
    return Join(cases, OnePositionCases());
}

// --- the final datagram --------------------------------------------------------------------

FaultCase FinalRefused(std::string name, std::string fault, std::string answer,
                       const std::string& box, std::string note = "") {
    // `box` is the exact text that names the judgement, either the final error text or the message
    // with byte 1 in hexadecimal. Each of these runs ends with exit code 1.
    return {.name = std::move(name),
            .phase = kFinal,
            .fault = std::move(fault),
            .options = {"--final-reply", std::move(answer)},
            .exitCode = 1,
            .texts = FinalReplyRefused(box),
            .note = std::move(note)};
}

std::vector<FaultCase> FinalCases() {
    // As with the data datagrams, byte 1 decides. When nothing or a single byte arrives it still
    // holds the 0x81 of the last acknowledgement, which is no valid final answer, so the box shows
    // 81. Two bytes of 0x82 are enough to complete. Here 0x01 is not answered with another send,
    // and only 0x02 and 0x03 give the final error text.
    return {
        FinalRefused("Final_NoReply", "no reply", "silent", "收到其他上行消息:  81",
                     "byte 1 is still the last 0x81"),
        FinalRefused("Final_ShortReply", "short reply (1 byte of 0x82)", "short:1:0x82",
                     "收到其他上行消息:  81", "byte 1 is still the last 0x81"),
        {.name = "Final_ShortReplyTwoBytes",
         .phase = kFinal,
         .fault = "short reply (2 bytes of 0x82)",
         .options = {"--final-reply", "short:2:0x82"},
         .exitCode = 0,
         .texts = Join({Status("333")}, Completed()),
         .flash = Flash::HoldsImage,
         .note = "byte 1 arrived: complete"},
        FinalRefused("Final_Garbage", "garbage (5 bytes of 0xFF)", kNoise, "收到其他上行消息:  ff"),
        FinalRefused("Final_Code01", "error code 0x01", "0x01", "收到其他上行消息:  1",
                     "0x01 is no error code for the final datagram"),
        FinalRefused("Final_Code02", "error code 0x02", "0x02", kFinalErrorText),
        FinalRefused("Final_Code03", "error code 0x03", "0x03", kFinalErrorText),
        FinalRefused("Final_Unrecognised", "unrecognised code 0x55", "0x55",
                     "收到其他上行消息:  55"),
        FinalRefused("Final_Disconnect", "disconnect", "disconnect", "收到其他上行消息:  81",
                     "byte 1 is still the last 0x81"),
    };
}

std::vector<FaultCase> AllCases() {
    std::vector<FaultCase> cases;
    // A new phase is added by listing its function here; it must take nothing and return a vector
    // of cases, as the list needs one common type. The order follows the course of an upgrade and
    // becomes the order of the table.
    for (auto part : {AtSearchCases, VersionCases, ValidationCases, SwitchCases, PortSearchCases,
                      HandshakeCases, PreparationCases, DatagramCases, FinalCases}) {
        const std::vector<FaultCase> more = part();
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

// --- judging a run -------------------------------------------------------------------------

int CountOf(const std::string& text, const std::string& part) {
    // The search goes on one character after each hit, so overlapping hits would count separately.
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The first of `parts` that is missing, or out of order; empty when all are there.
std::string MissingInOrder(const std::string& text, const std::vector<std::string>& parts) {
    // Each part is looked for from the end of the hit before, so one stretch of text cannot serve
    // two entries. In "a b a" the parts a, a are found, while b, a, b returns the second b. Taking
    // the earliest hit each time leaves the most text for the rest, so no valid order is missed.
    size_t from = 0;
    for (const std::string& part : parts) {
        const size_t at = text.find(part, from);
        if (at == std::string::npos) return part;
        from = at + part.size();
    }
    return std::string();
}

std::string CheckFlash(const FaultCase& c, const e2e::DemoScenario& scenario) {
    // A missing dump is a failure even for a case that expects a hole, since nothing could be
    // compared then. LacksDatagram asks only that the flash differs from the image, not where.
    if (c.flash == Flash::NotChecked) return std::string();
    if (!std::filesystem::exists(scenario.FlashDumpPath())) return "no flash dump";
    std::string why;
    const bool holds = scenario.FlashHolds(Files(), why);
    if (c.flash == Flash::HoldsImage && !holds) return "the flash differs from the image: " + why;
    if (c.flash == Flash::LacksDatagram && holds) return "the flash holds the whole image";
    return std::string();
}

std::string Judge(const FaultCase& c, const ChildResult& result,
                  const e2e::DemoScenario& scenario) {
    // The exit code means nothing for a run that was stopped at its bound, so this comes before
    // all other checks. Judge returns at the first difference, and the flash comes last.
    if (!result.exited) return "did not end by itself within its bound";
    const bool keepsRunning = c.exitCode == kKeepsRunning;
    // kKeepsRunning is a marker, not a code to compare with. Such a run is ended by closing the
    // window, and that must give exit code 0.
    const int code = keepsRunning ? 0 : c.exitCode;
    if (result.exitCode != code) {
        return "exit code " + std::to_string(result.exitCode) + ", expected " +
               std::to_string(code);
    }
    std::vector<std::string> texts = c.texts;
    std::vector<std::string> absent = c.absent;
    // Reports of the address and undefined-behaviour sanitizers contain these words. They fail any
    // case, even when the expected texts are all there.
    absent.insert(absent.end(), {"Sanitizer", "runtime error"});
    if (keepsRunning) {
        // Appended behind the case's own texts, so those must be shown before the window is
        // closed; a case that needs more time has to raise `closeAfterMs`. The step name is part
        // of the line, which proves that the close came from the intended step.
        texts.push_back("demo: closing the window " + std::to_string(c.closeAfterMs) +
                        " ms after the step \"" + c.closeAfterStep + "\"");
        // The failure box would mean that the upgrade was ended as failed, although the case
        // expects the window to stay open.
        absent.push_back(StandardBox(kFailureText));
    }
    // Goes in last, so no expected text may come after the exit line. The line end keeps code 1
    // from matching a longer number such as 10.
    texts.push_back("process exit, code " + std::to_string(code) + "\n");
    // Derived from the expected texts, so a case need not say that it must not succeed: unless the
    // completion box is asked for, its appearance is a failure.
    const bool completes =
        std::find(texts.begin(), texts.end(), StandardBox(kCompleteText)) != texts.end();
    if (!completes) absent.push_back(StandardBox(kCompleteText));

    const std::string missing = MissingInOrder(result.output, texts);
    if (!missing.empty()) return "missing, or out of order: \"" + missing + "\"";
    // Searched from the start of the output each time, for texts from other threads whose place
    // varies from run to run.
    for (const std::string& text : c.alsoShown) {
        if (result.output.find(text) == std::string::npos) return "missing: \"" + text + "\"";
    }
    for (const std::string& text : absent) {
        if (result.output.find(text) != std::string::npos) return "unexpected: \"" + text + "\"";
    }
    // The ordered search is content with one exit line and would not notice a second one.
    if (CountOf(result.output, "process exit, code ") != 1) return "more than one process exit";
    return CheckFlash(c, scenario);
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failed test
// shows name, phase and fault instead of raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name << " (" << c.phase << ", " << c.fault << ")";
}

const std::vector<FaultCase>& FaultCases() {
    // Built on the first call and never changed afterwards, so references to single cases stay
    // valid until the process ends.
    static const std::vector<FaultCase> cases = AllCases();
    return cases;
}

CaseRun RunCase(const FaultCase& c) {
    // A new scenario for each case, so a removed or altered file cannot affect the next one. It
    // has to outlive the run, because Judge reads the flash dump from it.
    const e2e::DemoScenario scenario;
    if (c.prepare) c.prepare(scenario);
    std::vector<std::string> options = {"--data-dir", scenario.DataDir()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    // The dump is asked for only when the case checks it; CheckFlash relies on the same condition.
    if (c.flash != Flash::NotChecked)
        options.insert(options.end(), {"--dump-flash", scenario.FlashDumpPath()});
    // Without these options a run that is expected to stay open would last until kCaseBoundMs and
    // be judged as hanging.
    if (c.exitCode == kKeepsRunning) {
        options.insert(options.end(), {"--close-after-step", c.closeAfterStep, "--close-after-ms",
                                       std::to_string(c.closeAfterMs)});
    }
    CaseRun run;
    const auto start = std::chrono::steady_clock::now();
    // Only the demo's own run lies between the two clock readings; preparing the files and judging
    // the output are not counted in `seconds`.
    run.result = e2e::RunDemoWith(options, kCaseBoundMs);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.failure = Judge(c, run.result, scenario);
    return run;
}

}  // namespace faults
