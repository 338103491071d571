// Throughput of a whole image download to the simulated card over a pty pair, against the
// ceiling of the same link: a bare stop-and-wait sender of 128 KiB frames with 5-byte replies
// to a card that only counts bytes. The download ends the process, so it runs in a child that
// reports its timings through a pipe from the completion box.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/FrameParser.h"
#include "cardsim/SimulatedCard.h"
#include "common/MainWindow.h"
#include "common/WindowPort.h"
#include "common/WorkerMessages.h"
#include "imagetool/ImageBuilder.h"
#include "link/Datagram.h"
#include "link/ImageTransfer.h"
#include "link/TransferSettings.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "platform/SerialPort.h"
#include "platform/posix/PosixSerialPort.h"
#include "pty/PtyPair.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kImageBytes = 64u << 20;
constexpr uint32_t kPayload = 0x20000;
constexpr int kSegmentEntry = 1;
constexpr uint32_t kReplyBoundMs = 10000;
constexpr int kDefaultRounds = 15;
constexpr char kCompletedText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kStartText[] = "下载数据.....(已下载0字节";
// From a reply in hand to the next datagram's write, the link waits for the tool: the trace
// right after a reply read, and the trace right before a datagram's first write.
constexpr char kReplyInText[] = "dl:check return from varro";
constexpr char kFirstWriteText[] = "dl:WriteFile, 0, 0";
// Within that: from the progress text of an acknowledged datagram to the status that begins
// the next one's write, where its frame was built before it was built ahead.
constexpr char kProgressText[] = "下载数据.....(";
constexpr char kWriteBeginText[] = "dl:WriteFile begin";
// Around the port calls: the traces right before each write of a datagram and right before
// its reply wait, and the status right after the write (and after the helper has been handed
// its next frame).
constexpr char kWriteText[] = "dl:WriteFile, ";
constexpr char kWrittenText[] = "process:2";
constexpr char kReplyWaitText[] = "dl:ReadFile return, 2, ";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double MBps(size_t bytes, double seconds) {
    return double(bytes) / seconds / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Firmware-like bytes: every value, 0x7E and 0x7D about once in 128.
std::vector<uint8_t> RandomBytes(size_t size) {
    std::vector<uint8_t> out(size);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = uint8_t(state >> 32);
    }
    return out;
}

// What the child measured, from the first chunk to the last acknowledgement.
struct DownloadFigures {
    double wallSeconds = 0;
    double threadCpuSeconds = 0;
    double toolSeconds = 0;     // from each reply in hand to the next datagram's write
    double framingSeconds = 0;  // from each progress text to the next write's first status
    double writeSeconds = 0;    // inside the datagrams' writes
    double waitSeconds = 0;     // inside the waits for their replies
    int received = 0;           // the card got every datagram intact, at its address (and in flash)
};

// The card either keeps what it receives in its flash model, or acknowledges every intact
// datagram without storing it: the flash model copies byte by byte and would otherwise set
// the pace of the whole link.
enum class CardFlash { Kept, NotKept };

// The simulated card in download mode, as the download meets it.
cardsim::CardConfig DownloadModeCard(CardFlash flash) {
    cardsim::CardConfig config;
    config.initialMode = cardsim::CardMode::Download;
    if (flash == CardFlash::NotKept) {
        cardsim::Reply ack;
        ack.bytes = cardsim::ReplyBlock(card::DL_REPLY_ACK);
        ack.accepted = false;
        config.replies.SetDefault(ack);
    }
    return config;
}

// The main window as far as the benchmark needs it: it notes the data phase's start and end
// and, at the completion box, checks the flash and reports to the parent.
class BenchWindow : public WindowPort {
  public:
    BenchWindow(int reportFd, const cardsim::SimulatedCard& card, const std::vector<uint8_t>& data,
                CardFlash flash)
        : m_reportFd(reportFd), m_card(card), m_data(data), m_flash(flash) {}

    bool IsAlive() override { return true; }
    void SetControlText(int, const std::string& text) override {
        const Clock::time_point now = Clock::now();
        if (!m_started && text.rfind(kStartText, 0) == 0) {
            m_started = true;
            m_start = now;
            m_replyIn = now;  // the first write waits for no reply
            m_startCpu = ThreadCpuSeconds();
        }
        if (!m_started || m_ended) return;
        if (text.rfind(kReplyInText, 0) == 0) {
            m_replyIn = now;
            m_figures.waitSeconds += Seconds(now - m_replyWait);
        }
        if (text == kFirstWriteText) m_figures.toolSeconds += Seconds(now - m_replyIn);
        if (text.rfind(kWriteText, 0) == 0) m_writeStart = now;
        if (text == kWrittenText) m_figures.writeSeconds += Seconds(now - m_writeStart);
        if (text.rfind(kReplyWaitText, 0) == 0) m_replyWait = now;
        if (text.rfind(kProgressText, 0) == 0) m_acknowledged = now;
        if (text == kWriteBeginText) m_figures.framingSeconds += Seconds(now - m_acknowledged);
    }
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t) override {
        if (message == WM_DL_PROGRESS && wParam == 100 && !m_ended) {
            m_ended = true;
            m_figures.wallSeconds = Seconds(Clock::now() - m_start);
            m_figures.threadCpuSeconds = ThreadCpuSeconds() - m_startCpu;
        }
    }
    void ShowStandardMessageBox(const std::string& text) override {
        if (text != kCompletedText) return;
        m_figures.received = CardReceivedImage();
        [[maybe_unused]] const ssize_t written = write(m_reportFd, &m_figures, sizeof m_figures);
    }
    void ShowMessageBox(const std::string&, const std::string&, MessageIcon) override {}
    bool CardReceivedImage() const {
        const uint32_t load = SegmentAddressTable.Snapshot()[kSegmentEntry].dwLoadAddr;
        const cardsim::Transcript transcript = m_card.GetTranscript();
        if (transcript.badFrames != 0 ||
            size_t(transcript.dataFrames) != m_data.size() / kPayload) {
            return false;
        }
        for (const cardsim::FrameRecord& frame : transcript.frames) {
            if (frame.dataFrameNumber == 0) continue;
            const uint32_t expected = load + uint32_t(frame.dataFrameNumber - 1) * kPayload;
            if (frame.loadAddr != expected || frame.payloadLength != kPayload) return false;
        }
        return m_flash == CardFlash::NotKept || m_card.ReadFlash(load, m_data.size()) == m_data;
    }
    bool ConfirmImageDate(const std::string&) override { return true; }
    void PressBurnFileButton() override {}

  private:
    int m_reportFd;
    const cardsim::SimulatedCard& m_card;
    const std::vector<uint8_t>& m_data;
    const CardFlash m_flash;
    bool m_started = false;
    bool m_ended = false;
    Clock::time_point m_start;
    Clock::time_point m_replyIn;
    Clock::time_point m_acknowledged;
    Clock::time_point m_writeStart;
    Clock::time_point m_replyWait;
    double m_startCpu = 0;
    DownloadFigures m_figures;
};

[[noreturn]] void RunDownloadChild(int reportFd, const std::string& imagePath,
                                   const std::vector<uint8_t>& data, CardFlash flash) {
    // The tool traces every step; a terminal must not set the pace.
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);

    const cardsim::CardConfig config = DownloadModeCard(flash);
    cardsim::SimulatedCard card(config, cardsim::Link::Pty);
    if (!card.Start()) std::_Exit(2);
    platform::SetPortSystem(&card);
    BenchWindow window(reportFd, card, data, flash);
    SetMainWindow(&window);
    const platform::SerialPortHandle port = card.OpenPort(config.downloadPortName);
    if (!port) std::_Exit(3);
    DownloadImage(port, &window, imagePath, 0);
    std::_Exit(4);  // the transfer failed
}

bool MeasureDownload(const std::string& imagePath, const std::vector<uint8_t>& data,
                     CardFlash flash, DownloadFigures& figures) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);  // or the child would print what is buffered again
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        RunDownloadChild(fds[1], imagePath, data, flash);
    }
    close(fds[1]);
    const ssize_t got = read(fds[0], &figures, sizeof figures);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != ssize_t(sizeof figures)) {
        std::fprintf(stderr, "download child failed (status %d)\n", status);
        return false;
    }
    if (!figures.received) std::fprintf(stderr, "the card did not receive the image intact\n");
    return figures.received != 0;
}

// The card of the reference runs: answers each frame with a 5-byte reply, either after every
// kPayload bytes (bare frames) or after each datagram its frame parser completes.
enum class EchoMode { CountBytes, ParseFrames };

void EchoCard(int master, size_t frames, EchoMode mode, std::atomic<bool>& failed) {
    std::vector<uint8_t> buffer(64 * 1024);
    const uint8_t reply[card::kReplySize] = {0x00, card::DL_REPLY_ACK, 0x00, 0x00, 0x00};
    cardsim::FrameParser parser;
    size_t inFrame = 0;
    for (size_t answered = 0; answered < frames;) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 10000) <= 0) {
            failed = true;
            return;
        }
        const ssize_t n = read(master, buffer.data(), buffer.size());
        if (n <= 0) continue;
        size_t complete = 0;
        if (mode == EchoMode::CountBytes) {
            inFrame += size_t(n);
            complete = inFrame / kPayload;
            inFrame %= kPayload;
        } else {
            complete = parser.Feed(buffer.data(), size_t(n)).size();
        }
        for (; complete > 0; --complete, ++answered) {
            if (write(master, reply, sizeof reply) != ssize_t(sizeof reply)) failed = true;
        }
    }
}

using Frames = std::vector<std::vector<uint8_t>>;

// A bare sender's time on the link, and how much of it went into the writes and the replies.
struct LinkTimes {
    double seconds = 0;
    double writeSeconds = 0;
    double waitSeconds = 0;
};

// Each frame written and its 5-byte reply waited for, one after the other.
LinkTimes SendAndWait(platform::SerialPort& port, const Frames& frames, std::atomic<bool>& failed) {
    uint8_t reply[card::kReplySize] = {};
    LinkTimes times;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < frames.size() && !failed; ++i) {
        const Clock::time_point writing = Clock::now();
        if (port.Write(frames[i].data(), frames[i].size()) != platform::WriteResult::Done) {
            failed = true;
        }
        const Clock::time_point written = Clock::now();
        port.StartRead(reply, card::kReplySize, kReplyBoundMs);
        if (port.WaitRead().count != card::kReplySize) failed = true;
        times.writeSeconds += Seconds(written - writing);
        times.waitSeconds += Seconds(Clock::now() - written);
    }
    times.seconds = Seconds(Clock::now() - start);
    return times;
}

// Stop-and-wait over the same kind of link, the frames ready in advance: with bare payload
// chunks and a card that only counts, the link's own ceiling.
bool MeasureStopAndWait(const Frames& frames, EchoMode mode, double& seconds) {
    cardsim::PtyPair pty;
    if (!pty.IsOpen()) {
        std::fprintf(stderr, "%s\n", pty.Error().c_str());
        return false;
    }
    const platform::SerialPortHandle port = platform::OpenSerialDevice(pty.SlavePath());
    if (!port) return false;
    std::atomic<bool> failed{false};
    std::thread card(EchoCard, pty.Master(), frames.size(), mode, std::ref(failed));
    seconds = SendAndWait(*port, frames, failed).seconds;
    card.join();
    port->Close();
    pty.Close();
    return !failed;
}

// The frames built in advance, sent to the simulated card of the download after its
// handshake: what the card's own loop costs, with nothing of the transfer on the tool's side.
bool MeasureSimulatedCard(const Frames& frames, LinkTimes& times) {
    const cardsim::CardConfig config = DownloadModeCard(CardFlash::NotKept);
    cardsim::SimulatedCard card(config, cardsim::Link::Pty);
    if (!card.Start()) return false;  // the trace says why
    const platform::SerialPortHandle port = card.OpenPort(config.downloadPortName);
    if (!port) return false;
    const uint8_t handshake = card::kHandshakeByte;
    uint8_t reply[card::kReplySize] = {};
    port->StartRead(reply, card::kReplySize, kReplyBoundMs);
    std::atomic<bool> failed{port->Write(&handshake, 1) != platform::WriteResult::Done ||
                             port->WaitRead().count != card::kReplySize};
    if (!failed) times = SendAndWait(*port, frames, failed);
    port->Close();
    if (!failed && card.GetTranscript().dataFrames == int(frames.size())) return true;
    std::fprintf(stderr, "the simulated card did not take every frame\n");
    return false;
}

Frames BareChunks(const std::vector<uint8_t>& data) {
    Frames out;
    for (size_t offset = 0; offset < data.size(); offset += kPayload) {
        out.emplace_back(data.begin() + long(offset), data.begin() + long(offset + kPayload));
    }
    return out;
}

DatagramDesc ChunkDescriptor(const std::vector<uint8_t>& data, size_t offset) {
    const SegmentAddress address = SegmentAddressTable.Snapshot()[kSegmentEntry];
    DatagramDesc desc;
    desc.byType = 0x02;
    desc.dwLoadAddr = address.dwLoadAddr + uint32_t(offset);
    desc.dwRunAddr = address.dwRunAddr;
    desc.pPayload = data.data() + offset;
    desc.nLength = int32_t(kPayload);
    return desc;
}

Frames BuiltFrames(const std::vector<uint8_t>& data) {
    Frames out;
    std::vector<uint8_t> frame(0x80000);
    for (size_t offset = 0; offset < data.size(); offset += kPayload) {
        const int32_t length = BuildDatagram(frame.data(), ChunkDescriptor(data, offset));
        out.emplace_back(frame.begin(), frame.begin() + length);
    }
    return out;
}

// The transfer thread's framing work, replayed: the same descriptors into one frame buffer.
double MeasureFraming(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> frame(0x80000);
    volatile int32_t sink = 0;
    const Clock::time_point start = Clock::now();
    for (size_t offset = 0; offset < data.size(); offset += kPayload) {
        sink = sink + BuildDatagram(frame.data(), ChunkDescriptor(data, offset));
    }
    return Seconds(Clock::now() - start);
}

}  // namespace

// `--rounds N` sets the number of interleaved rounds; `--each` lists every round's figures.
struct Options {
    int rounds = kDefaultRounds;
    bool each = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--each") {
            options.each = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_transfer [--rounds N] [--each]\n");
        return 2;
    }
    std::error_code error;
    const std::string folder = platform::MakeTemporaryFolder("bench-transfer", error);
    if (error) return 1;
    const std::string imagePath = folder + "/datafile_s";

    const std::vector<uint8_t> data = RandomBytes(kImageBytes);
    imagetool::ImageRecipe recipe;
    imagetool::SegmentRecipe segment;
    segment.entry = kSegmentEntry;
    segment.data = data;
    recipe.segments = {segment};
    if (!imagetool::WriteFile(imagePath, imagetool::BuildImage(recipe))) return 1;
    g_nPayloadSize.store(kPayload);

    // Best of interleaved rounds for both, so that a busy machine disturbs them alike.
    const Frames bareChunks = BareChunks(data);
    const Frames builtFrames = BuiltFrames(data);
    DownloadFigures download;
    DownloadFigures downloadKept;
    double ceilingSeconds = 0;
    double parsedSeconds = 0;
    LinkTimes simulatedCard;
    std::vector<double> roundRatios;     // ceiling / download within each round
    std::vector<double> roundReference;  // reference / download within each round
    std::vector<double> roundSimulated;  // simulated card / download within each round
    std::vector<double> roundWrites;     // the same for the time inside the writes
    std::vector<double> roundWaits;      // and inside the reply waits
    bool ok = MeasureDownload(imagePath, data, CardFlash::Kept, downloadKept);
    for (int round = 0; ok && round < options.rounds; ++round) {
        DownloadFigures figures;
        double ceiling = 0;
        double parsed = 0;
        LinkTimes simulated;
        ok = MeasureDownload(imagePath, data, CardFlash::NotKept, figures) &&
             MeasureStopAndWait(bareChunks, EchoMode::CountBytes, ceiling) &&
             MeasureStopAndWait(builtFrames, EchoMode::ParseFrames, parsed) &&
             MeasureSimulatedCard(builtFrames, simulated);
        if (ok) {
            roundRatios.push_back(ceiling / figures.wallSeconds);
            roundReference.push_back(parsed / figures.wallSeconds);
            roundSimulated.push_back(simulated.seconds / figures.wallSeconds);
            roundWrites.push_back(simulated.writeSeconds / figures.writeSeconds);
            roundWaits.push_back(simulated.waitSeconds / figures.waitSeconds);
        }
        if (options.each && ok) {
            std::printf(
                "round %d: download %.3f s, simulated card %.3f s, reference %.3f s, "
                "ceiling %.3f s, ratio %.3f\n",
                round + 1, figures.wallSeconds, simulated.seconds, parsed, ceiling,
                ceiling / figures.wallSeconds);
        }
        if (round == 0 || figures.wallSeconds < download.wallSeconds) download = figures;
        if (round == 0 || ceiling < ceilingSeconds) ceilingSeconds = ceiling;
        if (round == 0 || parsed < parsedSeconds) parsedSeconds = parsed;
        if (round == 0 || simulated.seconds < simulatedCard.seconds) simulatedCard = simulated;
    }
    platform::RemoveTree(folder, error);
    if (!ok) return 1;
    const double framingSeconds = MeasureFraming(data);

    const double payloadMBps = MBps(data.size(), download.wallSeconds);
    const double ceilingMBps = MBps(data.size(), ceilingSeconds);
    std::printf("image %zu MiB in one segment, payload 0x%X: %zu datagrams; best of %d rounds\n",
                data.size() >> 20, unsigned(kPayload), data.size() / kPayload, options.rounds);
    std::printf(
        "download, card acknowledging without storing: %.3f s, transfer thread %.3f s "
        "CPU (%.1f%% of wall)\n",
        download.wallSeconds, download.threadCpuSeconds,
        100.0 * download.threadCpuSeconds / download.wallSeconds);
    std::printf(
        "download, card keeping its flash (checked against the image): %.3f s = %.1f MB/s\n",
        downloadKept.wallSeconds, MBps(data.size(), downloadKept.wallSeconds));
    std::printf("framing replay (BuildDatagram of the same datagrams): %.3f s\n", framingSeconds);
    std::printf(
        "in series with the link: %.2f ms from each reply to the next write, of which %.2f ms "
        "from each progress text to the next write's first status (where the frame was built)\n",
        download.toolSeconds * 1e3, download.framingSeconds * 1e3);
    std::printf(
        "reference: the same frames built in advance, to a card that only parses them: "
        "%.3f s = %.1f MB/s (download takes %.2f times as long)\n",
        parsedSeconds, MBps(data.size(), parsedSeconds), download.wallSeconds / parsedSeconds);
    std::printf(
        "simulated card: the same frames built in advance, to the download's card: %.3f s = "
        "%.1f MB/s (download takes %.2f times as long)\n",
        simulatedCard.seconds, MBps(data.size(), simulatedCard.seconds),
        download.wallSeconds / simulatedCard.seconds);
    std::printf(
        "inside the writes / the reply waits: download %.3f / %.3f s, simulated card %.3f / "
        "%.3f s\n",
        download.writeSeconds, download.waitSeconds, simulatedCard.writeSeconds,
        simulatedCard.waitSeconds);
    std::printf("ceiling: %.3f s for the same bytes, unframed, to a card that only counts\n",
                ceilingSeconds);
    std::printf(
        "within each round, median: ceiling / download %.3f, reference / download %.3f, "
        "simulated card / download %.3f\n",
        Median(roundRatios), Median(roundReference), Median(roundSimulated));
    std::printf(
        "within each round, median: simulated card / download inside the writes %.3f, inside "
        "the reply waits %.3f\n",
        Median(roundWrites), Median(roundWaits));
    std::printf(
        "payload_MBps=%.1f ceiling_MBps=%.1f ratio=%.3f host_cpu_share=%.3f "
        "host_cpu_share_in_series=%.4f\n",
        payloadMBps, ceilingMBps, payloadMBps / ceilingMBps, framingSeconds / download.wallSeconds,
        download.framingSeconds / download.wallSeconds);
    return 0;
}
