// Fuzz target: ReadAtLine, the AT port's line reader, on a port that answers each one-byte
// read from a script the input writes: bytes in pieces, waits with no byte, failed and aborted
// reads in any order. Once the script is used up the port stays silent.
//
// Input: one byte for the size argument (byte % 40), then steps, each a control byte c:
// below 0xA0 a piece of c % 32 + 1 bytes (those that follow), 0xA0-0xBF that many + 1 empty
// waits (c & 0x1F), 0xC0-0xDF failed reads, 0xE0-0xFF aborted reads.
// Contract, for each of up to four lines read one after another: the result is the index of
// the line's first LF from index 3 on, or says why there is none (too long, silent, port lost)
// exactly when the bound of that reason was reached; the buffer holds the bytes the port gave
// in this call, NUL-terminated, and nothing beyond `size` or AT_LINE_SIZE is written; bytes
// after a line's LF are left for the next call.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "control/CardDetection.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "support/ProcessState.h"

namespace {

enum class Step { Byte, Silence, Failure, Abort };

struct Event {
    Step step;
    uint8_t byte;
};

std::vector<Event> ReadScript(fuzz::FuzzInput& input) {
    std::vector<Event> script;
    while (input.Left() > 0) {
        const uint8_t c = input.Byte();
        if (c < 0xA0) {
            for (const uint8_t byte : input.Take(c % 32 + 1)) script.push_back({Step::Byte, byte});
            continue;
        }
        const Step step = c < 0xC0 ? Step::Silence : c < 0xE0 ? Step::Failure : Step::Abort;
        script.insert(script.end(), size_t(c & 0x1F) + 1, Event{step, 0});
    }
    return script;
}

// A deterministic, instant port: every completed read takes the next step of the script.
class ScriptedPort : public platform::SerialPort {
  public:
    explicit ScriptedPort(std::vector<Event> script) : m_script(std::move(script)) {}

    platform::WriteResult Write(const uint8_t*, size_t) override {
        return m_closed ? platform::WriteResult::InvalidHandle : platform::WriteResult::Done;
    }
    void StartRead(uint8_t* buffer, size_t size, uint32_t) override {
        if (m_closed || m_buffer != nullptr) return;
        m_buffer = buffer;
        m_size = size;
    }
    bool ReadPending() const override { return m_buffer != nullptr; }
    platform::ReadResult TestRead() override { return Complete(); }
    platform::ReadResult WaitRead() override { return Complete(); }
    platform::ReadResult CancelRead() override {
        if (m_buffer == nullptr) return {platform::ReadState::Failed, 0};
        m_buffer = nullptr;
        return {platform::ReadState::Aborted, 0};
    }
    void Close() override {
        m_closed = true;
        m_buffer = nullptr;
    }

    bool Exhausted() const { return m_next >= m_script.size(); }
    // The steps taken since the last call.
    std::vector<Event> TakeLog() { return std::exchange(m_log, {}); }

  private:
    platform::ReadResult Complete() {
        if (m_closed) return {platform::ReadState::Aborted, 0};
        if (m_buffer == nullptr) return {platform::ReadState::Failed, 0};
        const Event event = Exhausted() ? Event{Step::Silence, 0} : m_script[m_next++];
        m_log.push_back(event);
        uint8_t* const buffer = std::exchange(m_buffer, nullptr);
        switch (event.step) {
            case Step::Byte:
                FUZZ_REQUIRE(m_size >= 1);
                buffer[0] = event.byte;
                return {platform::ReadState::Done, 1};
            case Step::Silence:
                return {platform::ReadState::Done, 0};
            case Step::Failure:
                return {platform::ReadState::Failed, 0};
            case Step::Abort:
                break;
        }
        return {platform::ReadState::Aborted, 0};
    }

    std::vector<Event> m_script;
    size_t m_next = 0;
    std::vector<Event> m_log;
    uint8_t* m_buffer = nullptr;
    size_t m_size = 0;
    bool m_closed = false;
};

bool HasLineEnd(const std::vector<uint8_t>& bytes, size_t before) {
    for (size_t i = 3; i < before && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') return true;
    }
    return false;
}

void CheckLine(int result, const char* out, int size, const std::vector<Event>& log) {
    std::vector<uint8_t> bytes;
    int silences = 0, failures = 0;
    for (const Event& event : log) {
        if (event.step == Step::Byte) bytes.push_back(event.byte);
        if (event.step == Step::Silence) ++silences;
        if (event.step == Step::Failure || event.step == Step::Abort) ++failures;
    }
    const size_t capacity = size_t(std::min(size, AT_LINE_SIZE));
    // A buffer of one byte leaves room for the NUL only: nothing is read.
    const Step last = log.empty() ? Step::Silence : log.back().step;
    FUZZ_REQUIRE(log.empty() == (capacity == 1));
    if (capacity == 1) {
        FUZZ_REQUIRE(result == kAtLineTooLong);
    } else if (result >= 0) {
        FUZZ_REQUIRE(result >= 3 && size_t(result) + 2 <= capacity);
        FUZZ_REQUIRE(bytes.size() == size_t(result) + 1 && bytes.back() == '\n');
        FUZZ_REQUIRE(last == Step::Byte && !HasLineEnd(bytes, bytes.size() - 1));
    } else if (result == kAtLineTooLong) {
        FUZZ_REQUIRE(bytes.size() + 1 == capacity && last == Step::Byte);
    } else if (result == kAtLineSilent) {
        FUZZ_REQUIRE(silences == kAtLineEmptyWaitLimit && last == Step::Silence);
    } else {
        FUZZ_REQUIRE(result == kAtLinePortLost);
        FUZZ_REQUIRE(failures == kAtReadFailureLimit && last != Step::Silence);
    }
    FUZZ_REQUIRE(silences <= kAtLineEmptyWaitLimit && failures <= kAtReadFailureLimit);
    FUZZ_REQUIRE(bytes.size() + 1 <= capacity);
    if (result < 0) FUZZ_REQUIRE(!HasLineEnd(bytes, bytes.size()));
    FUZZ_REQUIRE(bytes.empty() || std::memcmp(out, bytes.data(), bytes.size()) == 0);
    FUZZ_REQUIRE(out[bytes.size()] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProcessState();
    platform::SetTimeScale(0);  // the 10 ms retry pauses take no time
    fuzz::FuzzInput input(data, size);
    const int bufferSize = input.Byte() % 40;
    ScriptedPort port(ReadScript(input));

    // Exactly `bufferSize` bytes, so that a byte written past them is caught.
    const auto out = std::make_unique<char[]>(size_t(std::max(bufferSize, 1)));
    if (bufferSize == 0) {
        FUZZ_REQUIRE(ReadAtLine(port, out.get(), 0) == kAtLineTooLong);
        FUZZ_REQUIRE(port.TakeLog().empty());
        return 0;
    }
    for (int line = 0; line < 4; ++line) {
        const int result = ReadAtLine(port, out.get(), bufferSize);
        CheckLine(result, out.get(), bufferSize, port.TakeLog());
        if (port.Exhausted()) break;
    }
    return 0;
}
