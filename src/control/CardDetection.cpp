#include "control/CardDetection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/FailureLabels.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "common/UpgradeFacts.h"
#include "control/PortDiscovery.h"
#include "image/FlashConfig.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"

namespace {

constexpr char kTextDetecting[] = "设备检测中...";
constexpr char kTextReadingVersion[] = "正在读取硬件版本号";
constexpr char kTextSwitching[] = "正在设置下载标记位及重启数据卡...";
constexpr char kTextVersionLabel[] = "硬件版本号: ";
constexpr char kTextReadError[] = "读取卡侧版本号出错\r\n请重新插拔数据卡升级";
constexpr char kTextVersionMismatch[] = "版本号匹配错误:";
constexpr char kTextSwitchWriteError[] = "ddload_str error first time";

constexpr uint32_t kOneSecondMs = 1000;
constexpr uint32_t kInvalidHandlePauseMs = 10;
constexpr uint32_t kBeforeClickMs = 100;
constexpr uint32_t kJobPollMs = 100;
constexpr int kSwitchPauseSeconds = 10;
constexpr int kVersionExitCode = 0;

// A line ends at the first LF from this index on: the CR LF that opens a reply stays in it.
constexpr int kFirstLineEndIndex = 3;

// Whether a pass goes on or ends early and starts over.
enum class PassStep { Go, NextPass };

bool HasReplyMark(const char* line) {
    return line[2] == '^' && line[3] == 'H';
}

// Shows the message and ends the process: the card's version cannot be used.
[[noreturn]] void EndOnVersionError(const std::string& label, const std::string& text) {
    SetMainWindowText(IDC_MAIN_LABEL, label);
    StandardMessageBox(text);
    platform::ExitProcess(kVersionExitCode);
}

bool WriteText(platform::SerialPort& port, const char* text, size_t length) {
    const auto result = port.Write(reinterpret_cast<const uint8_t*>(text), length);
    return result != platform::WriteResult::InvalidHandle;
}

void DropPort(platform::SerialPortHandle& port) {
    port->Close();
    port.reset();
}

// What the card answered, for the trace: a bug report needs the very bytes.
void TraceReplyLine(int number, const char* line, int end) {
    const char* why = "";
    if (end == kAtLineSilent) why = " (then no more bytes)";
    if (end == kAtLineTooLong) why = " (no LF within the line's length)";
    if (end == kAtLinePortLost) why = " (the port went away)";
    platform::Trace("version reply line " + std::to_string(number) + ": \"" + line + "\"" + why);
}

// The version query and the two reply lines. NextPass when the port has gone.
PassStep ReadVersionReply(platform::SerialPort& port, char* line1, char* line2) {
    std::memset(line1, 0, AT_LINE_SIZE);
    std::memset(line2, 0, AT_LINE_SIZE);
    SetMainWindowText(IDC_MAIN_LABEL, kTextReadingVersion);
    if (!WriteText(port, card::kHardwareVersionQuery, card::kHardwareVersionQueryLength)) {
        platform::Trace("the AT port went away before the version query; trying again");
        return PassStep::NextPass;
    }
    platform::Sleep(kOneSecondMs);

    const int end1 = ReadAtLine(port, line1, AT_LINE_SIZE);
    TraceReplyLine(1, line1, end1);
    if (end1 == kAtLinePortLost) return PassStep::NextPass;
    // A silent card or a line too long for the buffer gives no version to read.
    if (end1 < 0 || !HasReplyMark(line1)) {
        ReportOutcome(UpgradeOutcome::VersionUnreadable);
        EndOnVersionError(kLabelVersionUnreadable, kTextReadError);
    }

    // The second line is not examined; only a port that has gone stops the pass.
    const int end2 = ReadAtLine(port, line2, AT_LINE_SIZE);
    TraceReplyLine(2, line2, end2);
    if (end2 == kAtLinePortLost) return PassStep::NextPass;
    return PassStep::Go;
}

// Configuration, preset image and the hardware-version label of the card's version.
void ChooseConfiguration(const char* line1) {
    CFlashConfig config;
    const int loaded = config.LoadForVersion(line1, g_szVersion);
    const std::string version(g_szVersion, strnlen(g_szVersion, kVersionBufferSize));
    if (loaded == 0) {
        ReportOutcome(UpgradeOutcome::VersionUnsupported);
        EndOnVersionError(kLabelVersionUnsupported, kTextVersionMismatch + version);
    }
    ReportHardwareVersion(version);

    std::string imagePath;
    if (version == card::kVersionSamsung) GetDataFilePath(imagePath, kPathDatafileS);
    if (version == card::kVersionHynix) GetDataFilePath(imagePath, kPathDatafileH);
    g_strPresetImage.Set(imagePath);
    SetMainWindowText(IDC_HW_VERSION, kTextVersionLabel + version);
}

// The window validates the image and publishes the job; until then there is nothing to do.
void HaveImageAccepted() {
    platform::Sleep(kBeforeClickMs);
    PressBurnFileButton();
    while (g_pJob.load() == nullptr) platform::Sleep(kJobPollMs);
}

// The switch command, then the pause while the card reboots.
void SwitchToDownloadMode(platform::SerialPortHandle& port) {
    SetMainWindowText(IDC_MAIN_LABEL, kTextSwitching);
    platform::Sleep(kOneSecondMs);
    if (!WriteText(*port, card::kDownloadModeCommand, card::kDownloadModeCommandLength)) {
        SetStatusText(kTextSwitchWriteError);
        DropPort(port);
        platform::Sleep(kInvalidHandlePauseMs);
        return;
    }
    // From here the card leaves its normal mode and waits for an image.
    g_bDownloading.store(true);
    // A close cannot fail on this port interface: there is nothing to try again.
    DropPort(port);
    SetUpgradeState(kUpgradeSwitched);
    for (int second = 0; second < kSwitchPauseSeconds; ++second) platform::Sleep(kOneSecondMs);
}

void RunDetectionPass() {
    const std::string pattern = card::kAtPortDescription;
    const std::string portName = FindPortByDescription(pattern);
    platform::Sleep(kOneSecondMs);

    platform::SerialPortHandle port;
    if (!portName.empty()) port = platform::CurrentPortSystem().OpenPort(portName);
    if (!port && !portName.empty()) {
        platform::Trace("cannot open the AT port " + portName + "; trying again in the next pass");
    }
    if (!port) {
        platform::Sleep(kOneSecondMs);
        return;
    }

    ReportPortTaken(CardPort::At, portName);
    // The card is on its AT port: whatever an earlier pass sent it, it is in its normal mode.
    g_bDownloading.store(false);
    char line1[AT_LINE_SIZE];
    char line2[AT_LINE_SIZE];
    if (ReadVersionReply(*port, line1, line2) == PassStep::NextPass) {
        DropPort(port);
        // The label still says the version is being read: the card is being looked for again.
        SetMainWindowText(IDC_MAIN_LABEL, kTextDetecting);
        platform::Sleep(kInvalidHandlePauseMs);
        return;
    }
    ChooseConfiguration(line1);
    HaveImageAccepted();
    SwitchToDownloadMode(port);
}

// What one one-byte read brought.
enum class ByteRead { Byte, Nothing, Failed };

ByteRead ReadOneByte(platform::SerialPort& port, uint8_t& cell, uint8_t& byte) {
    cell = 0;
    port.StartRead(&cell, 1, platform::ScaledMs(kAtByteWaitMs));
    const platform::ReadResult result = port.WaitRead();
    switch (result.state) {
        case platform::ReadState::Done:
            if (result.count == 0) return ByteRead::Nothing;
            byte = cell;
            return ByteRead::Byte;
        case platform::ReadState::Pending:  // a bounded read never leaves it; count it as lost
        case platform::ReadState::Aborted:
        case platform::ReadState::Failed:
            break;
    }
    return ByteRead::Failed;
}

}  // namespace

int ReadAtLine(platform::SerialPort& port, char* out, int size) {
    char line[AT_LINE_SIZE] = {};
    const int capacity = std::min(size, AT_LINE_SIZE);
    if (out == nullptr || capacity <= 0) return kAtLineTooLong;

    int index = 0;
    int emptyWaits = 0;
    int failures = 0;
    int result = kAtLineTooLong;
    uint8_t cell = 0;
    while (index < capacity - 1) {
        uint8_t byte = 0;
        const ByteRead read = ReadOneByte(port, cell, byte);
        if (read == ByteRead::Failed) {
            if (++failures >= kAtReadFailureLimit) {
                result = kAtLinePortLost;
                break;
            }
            platform::Sleep(kAtReadRetryMs);
            continue;
        }
        if (read == ByteRead::Nothing) {
            if (++emptyWaits >= kAtLineEmptyWaitLimit) {
                result = kAtLineSilent;
                break;
            }
            continue;
        }
        line[index] = char(byte);
        if (index >= kFirstLineEndIndex && byte == '\n') {
            result = index;
            break;
        }
        ++index;
    }
    // Every read here is bounded and waited for; should one still be outstanding, it must not
    // write into this frame once it has gone.
    if (port.ReadPending()) port.CancelRead();
    const int stored = result >= 0 ? result + 1 : index;
    line[stored] = '\0';
    std::memcpy(out, line, size_t(stored) + 1);
    return result;
}

uint32_t DetectionThread(void* /*unused*/) {
    for (;;) RunDetectionPass();
}

void StartDetection() {
    // The label goes first so that it never replaces the detection worker's own texts.
    SetMainWindowText(IDC_MAIN_LABEL, kTextDetecting);
    std::thread(DetectionThread, nullptr).detach();
}
