#include "link/ImageTransfer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/CardInterface.h"
#include "common/ImageFormat.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "link/Datagram.h"
#include "link/FramesAhead.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "link/WorkerThread.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace {

constexpr size_t kReplyBufferSize = 30;
constexpr size_t kDataBufferSize = 0x40000;
constexpr size_t kFrameBufferSize = 0x80000;
static_assert(kMaxPayloadSize <= kDataBufferSize);
static_assert(size_t(MaxFrameLength(int32_t(kMaxPayloadSize))) <= kFrameBufferSize);

constexpr int kSendAttempts = 5;
constexpr int kFatal01Send = 2;  // 0x01 to the third send (t = 2) ends the transfer
constexpr uint32_t kHandshakePauseMs = 20;
constexpr uint32_t kSettlePauseMs = 200;

constexpr char kMallocErrorText[] = "memory malloc error!";
constexpr char kImageOpenErrorText[] = "下载文件出现错误";
constexpr char kErrorCaption[] = "ERROR";
constexpr char kUnrecognisedReplyText[] =
    "向omap下载了一个数据包后，\r\n收到了omap的未认知上行应答消息！";
constexpr char kDownloadErrorCaption[] = "下载错误";
constexpr char kFinalErrorText[] = "下载有错误，请重新运行下载程序";

using platform::ReadResult;
using platform::ReadState;
using platform::WriteResult;

// The image file as the transfer reads it: forward only, in binary mode (a text-mode read
// would stop at 0x1A on some systems).
class ImageFile {
  public:
    explicit ImageFile(const std::string& path) : m_file(platform::OpenFile(path, "rb")) {}
    ~ImageFile() { Close(); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // All `size` bytes, or false.
    bool Read(uint8_t* out, size_t size) { return std::fread(out, 1, size, m_file) == size; }
    // Over the few bytes between records; a skip beyond the end is noticed by the next read.
    bool Skip(size_t size) { return std::fseek(m_file, long(size), SEEK_CUR) == 0; }
    void Close() {
        if (m_file != nullptr) std::fclose(m_file);
        m_file = nullptr;
    }

  private:
    std::FILE* m_file;
};

// Ends the process like a failed datagram allocation: the image cannot be read, or the
// transfer's buffers cannot be had.
[[noreturn]] void EndWithMallocError() {
    StandardMessageBox(kMallocErrorText);
    platform::ExitProcess(1);
}

void ReadOrEnd(ImageFile& file, uint8_t* out, size_t size) {
    if (!file.Read(out, size)) EndWithMallocError();
}

void SkipOrEnd(ImageFile& file, size_t size) {
    if (!file.Skip(size)) EndWithMallocError();
}

// Truncated toward zero; saturated so that a header whose lengths disagree cannot overflow.
int Percentage(int32_t sent, int32_t total) {
    const double percent = double(sent) / double(total) * 100.0;
    if (percent >= double(INT_MAX)) return INT_MAX;
    if (percent <= double(INT_MIN)) return INT_MIN;
    return int(percent);
}

std::string ProgressText(int32_t sent, int32_t total) {
    char text[128];
    std::snprintf(text, sizeof text, "下载数据.....(已下载%d字节[共%d字节])", int(sent),
                  int(total));
    return text;
}

enum class SendOutcome { Acknowledged, Ended };

class Transfer {
  public:
    Transfer(platform::SerialPortHandle port, WindowPort* window, int slot)
        : m_port(std::move(port)), m_window(window), m_slot(slot) {}

    int Run(const std::string& imagePath);

  private:
    bool Handshake();
    void Prepare(const std::string& imagePath);
    bool SendSegments();
    BuiltFrame FrameNextChunk(uint8_t* frame);
    BuiltFrame::Kind StartNextSegment();
    SendOutcome SendDatagram(const uint8_t* frame, int32_t frameLength, FramesAhead& frames);
    int Finish();
    [[noreturn]] void Complete();
    void RetireOutstandingRead();

    platform::SerialPortHandle m_port;
    WindowPort* m_window;
    int m_slot;

    uint8_t m_reply[kReplyBufferSize] = {};
    uint8_t m_header[image::kHeaderSize] = {};
    SegmentAddresses m_addresses{};
    std::unique_ptr<uint8_t[]> m_data;
    // Frame buffers taken in turn by the frames built ahead (FramesAhead.h).
    std::unique_ptr<uint8_t[]> m_frames[3];
    std::unique_ptr<ImageFile> m_file;
    DatagramDesc m_desc;
    int32_t m_sent = 0;
    int32_t m_total = 0;

    // Where the segment walk stands: the next header entry to look at, and within a segment.
    int m_entry = 0;
    bool m_inSegment = false;
    int32_t m_remaining = 0;
    uint32_t m_nextLoadAddr = 0;
};

int Transfer::Run(const std::string& imagePath) {
    if (!Handshake()) return 0;
    PostWorkerMessage(m_window, WM_DL_CONNECTED, m_slot, 0);
    platform::Sleep(kSettlePauseMs);

    // From the first progress text on, the card is being written: the front ends guard it.
    g_bDownloading.store(true);
    Prepare(imagePath);
    if (!SendSegments()) {
        g_bDownloading.store(false);
        return 0;
    }
    return Finish();
}

// Repeats the handshake byte until the card answers ready; false when the port is gone.
bool Transfer::Handshake() {
    const uint8_t handshake = card::kHandshakeByte;
    for (;;) {
        if (m_port->Write(&handshake, 1) == WriteResult::InvalidHandle) {
            SetStatusText("WriteFile error first time");
            RetireOutstandingRead();
            SetUpgradeState(kUpgradeFailed);
            return false;
        }
        platform::Sleep(kHandshakePauseMs);

        SetStatusText("ReadFile from varro card");
        if (!m_port->ReadPending()) {
            m_port->StartRead(m_reply, card::kReplySize, platform::kNoReadBound);
        }
        SetStatusText("ReadFile over");
        if (m_port->TestRead().state != ReadState::Pending &&
            m_reply[card::kReplyCodeIndex] == card::DL_REPLY_READY) {
            SetStatusText("ReadFile check successfully");
            return true;
        }
    }
}

// A read still outstanding must not outlive the reply buffer it fills.
void Transfer::RetireOutstandingRead() {
    if (m_port->ReadPending()) m_port->CancelRead();
}

void Transfer::Prepare(const std::string& imagePath) {
    SetStatusText("下载数据.....");
    m_addresses = SegmentAddressTable.Snapshot();

    m_file = std::make_unique<ImageFile>(imagePath);
    if (!m_file->IsOpen()) {
        platform::Trace("cannot open " + imagePath + ": " + std::strerror(errno));
        CaptionedMessageBox(kImageOpenErrorText, kErrorCaption, MessageIcon::Stop);
        platform::ExitProcess(1);
    }
    SetStatusText("process:1");
    ReadOrEnd(*m_file, m_header, sizeof m_header);
    SkipOrEnd(*m_file, image::kHeaderGap);

    // Zeroed once, so the filler of an early short chunk is deterministic, never old heap data.
    m_data.reset(new (std::nothrow) uint8_t[kDataBufferSize]());
    for (auto& frame : m_frames) frame.reset(new (std::nothrow) uint8_t[kFrameBufferSize]);
    if (!m_data || !m_frames[0] || !m_frames[1] || !m_frames[2]) EndWithMallocError();

    uint32_t total = 0;  // summed modulo 2^32, then taken as signed, as the lengths are
    for (int i = 0; i < image::kEntryCount; ++i) total += image::EntryLength(m_header, i);
    m_total = int32_t(total);
    m_sent = 0;
    SetStatusText(ProgressText(m_sent, m_total));

    m_desc.pPayload = m_data.get();
    m_desc.dwRunAddr = card::kNoRunAddress;  // kept by the final datagram when nothing was sent
}

// Stop-and-wait, with the frames built ahead while the card answers. The walk reads the file
// and builds the frames in the order, and with the bytes, of a walk done in step with the link;
// a failed read of the file ends the process only once the datagrams before it have been
// acknowledged, where the walk in step would have met it.
bool Transfer::SendSegments() {
    FramesAhead frames([this](uint8_t* frame) { return FrameNextChunk(frame); },
                       {m_frames[0].get(), m_frames[1].get(), m_frames[2].get()});
    for (;;) {
        const BuiltFrame frame = frames.Take();
        if (frame.kind == BuiltFrame::Kind::FileError) EndWithMallocError();
        if (frame.kind == BuiltFrame::Kind::NoMore) return true;

        SetStatusText("dl:WriteFile begin");
        if (SendDatagram(frame.bytes, frame.length, frames) == SendOutcome::Ended) return false;

        SetStatusText("dl:WriteFile over");
        m_sent += frame.chunk;
        PostWorkerMessage(m_window, WM_DL_PROGRESS, Percentage(m_sent, m_total), m_slot);
        SetStatusText(ProgressText(m_sent, m_total));
    }
}

// Reads the next chunk of the image and builds its datagram into `frame`, going on to the
// next present segment where one ends.
BuiltFrame Transfer::FrameNextChunk(uint8_t* frame) {
    if (m_remaining == 0) {
        const BuiltFrame::Kind started = StartNextSegment();
        if (started != BuiltFrame::Kind::Data) return {started};
    }
    const uint32_t payloadSize = g_nPayloadSize.load();
    const int32_t chunk =
        int64_t(m_remaining) >= int64_t(payloadSize) ? int32_t(payloadSize) : m_remaining;
    m_remaining -= chunk;
    m_desc.dwLoadAddr = m_nextLoadAddr;
    m_nextLoadAddr += payloadSize;  // the full size, also after the short last chunk
    if (!m_file->Read(m_data.get(), size_t(chunk))) return {BuiltFrame::Kind::FileError};
    // A short chunk goes out at full size, topped up by what the buffer still holds.
    m_desc.nLength = int32_t(payloadSize);
    return {BuiltFrame::Kind::Data, frame, BuildDatagram(frame, m_desc), chunk};
}

// Skips the end of the segment just sent and reads the type byte of the next present one:
// Data when a segment has begun.
BuiltFrame::Kind Transfer::StartNextSegment() {
    if (m_inSegment && !m_file->Skip(image::kSegmentTrailerGap)) return BuiltFrame::Kind::FileError;
    m_inSegment = false;
    for (; m_entry < image::kEntryCount; ++m_entry) {
        const int32_t length = int32_t(image::EntryLength(m_header, m_entry));
        if (length <= 0) continue;  // absent: nothing in the file, nothing sent
        m_inSegment = true;
        m_remaining = length;
        m_nextLoadAddr = m_addresses[m_entry].dwLoadAddr;
        m_desc.dwRunAddr = m_addresses[m_entry].dwRunAddr;
        ++m_entry;
        if (!m_file->Read(&m_desc.byType, 1)) return BuiltFrame::Kind::FileError;
        return BuiltFrame::Kind::Data;
    }
    return BuiltFrame::Kind::NoMore;
}

// Sends the frame until the card acknowledges it, or the transfer has to end.
SendOutcome Transfer::SendDatagram(const uint8_t* frame, int32_t frameLength, FramesAhead& frames) {
    for (int t = 0; t < kSendAttempts; ++t) {
        SetStatusTrace("dl:WriteFile", 0, t);
        if (m_port->Write(frame, size_t(frameLength)) == WriteResult::InvalidHandle) {
            // The card was pulled out, as a read that delivers nothing; a worker being reset is
            // ending with the process and says nothing.
            if (!WorkerThread::CurrentStopRequested()) {
                PostWorkerMessage(m_window, WM_DL_LINK_ERROR, m_slot, 0);
            }
            return SendOutcome::Ended;
        }
        frames.Written();
        SetStatusText("process:2");

        SetStatusTrace("dl:ReadFile", 1, t);
        m_port->StartRead(m_reply, card::kReplySize, platform::ScaledMs(kReplyReadTimeoutMs));
        SetStatusTrace("dl:ReadFile return", 2, t);
        const ReadResult read = m_port->WaitRead();
        if (read.state == ReadState::Aborted || read.state == ReadState::Failed) {
            SetStatusTrace("dl:ReadFile return error1", 3, t);
            if (read.state == ReadState::Aborted) return SendOutcome::Ended;
        }
        if (read.count == 0) {
            SetStatusTrace("dl:ReadFile return error2", 4, t);
            PostWorkerMessage(m_window, WM_DL_LINK_ERROR, m_slot, 0);
            return SendOutcome::Ended;
        }

        SetStatusTrace("dl:check return from varro", 5, t);
        const uint8_t code = m_reply[card::kReplyCodeIndex];
        const int bytesRead = int(read.count);
        if (code == card::DL_REPLY_ACK) {
            SetStatusTrace("dl:check ok", bytesRead, t);
            return SendOutcome::Acknowledged;
        }
        if (code == card::DL_REPLY_ERROR3 || code == card::DL_REPLY_ERROR2 ||
            (code == card::DL_REPLY_RESEND && t == kFatal01Send)) {
            SetStatusTrace("dl:check error1", 6, t);
            PostWorkerMessage(m_window, WM_DL_DEVICE_ERROR, code, m_slot);
            return SendOutcome::Ended;
        }
        SetStatusTrace("dl:check error2", 7, t);
        if (t == kSendAttempts - 1) {
            SetStatusTrace("dl:check error3", bytesRead, t);
            CaptionedMessageBox(kUnrecognisedReplyText, kDownloadErrorCaption, MessageIcon::Stop);
            PostWorkerMessage(m_window, WM_DL_LINK_ERROR, m_slot, 0);
            return SendOutcome::Ended;
        }
        SetStatusTrace("dl:try write again after failure", bytesRead, t);
    }
    return SendOutcome::Ended;  // not reached: the fifth send always decides
}

// The final datagram. The card's completion code ends the process; any other answer is a
// failed upgrade.
int Transfer::Finish() {
    m_desc.byType = card::kFinalDatagramType;
    m_desc.dwLoadAddr = 0;
    m_desc.nLength = 1;
    m_desc.pPayload = m_data.get();
    const int32_t frameLength = BuildDatagram(m_frames[0].get(), m_desc);
    m_port->Write(m_frames[0].get(), size_t(frameLength));
    SetStatusText("111");
    m_port->StartRead(m_reply, card::kReplySize, platform::ScaledMs(kReplyReadTimeoutMs));
    SetStatusText("222");
    m_port->WaitRead();
    g_bDownloading.store(false);  // the card has answered, whatever it said
    SetStatusText("333");

    const uint8_t code = m_reply[card::kReplyCodeIndex];
    if (code == card::DL_REPLY_DONE) Complete();

    if (code == card::DL_REPLY_ERROR2 || code == card::DL_REPLY_ERROR3) {
        StandardMessageBox(kFinalErrorText);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "收到其他上行消息:  %x", unsigned(code));
        StandardMessageBox(text);
    }
    ResetSlot(m_slot, false);
    m_port->Close();
    SetUpgradeState(kUpgradeFailed);
    return 0;
}

void Transfer::Complete() {
    platform::Sleep(kSettlePauseMs);
    PostWorkerMessage(m_window, WM_DL_PROGRESS, 100, m_slot);
    m_port->Close();
    m_data.reset();
    for (auto& frame : m_frames) frame.reset();
    m_file.reset();
    SetStatusText("下载完成");
    StandardMessageBox(kCompletedText);
    ResetSlot(m_slot, false);
    platform::ExitProcess(0);
}

}  // namespace

int DownloadImage(platform::SerialPortHandle port, WindowPort* window, const std::string& imagePath,
                  int slot) {
    Transfer transfer(std::move(port), window, slot);
    return transfer.Run(imagePath);
}
