#pragma once
// What every fuzz target shares: a reader that takes fields off the input, the chunk patterns
// by which an input cuts a byte stream into pieces, and the contract check that turns a broken
// promise into a crash libFuzzer records.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz {

// Fields taken off the front of an input; a field past the end reads as 0.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Left() const { return m_size - m_pos; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t Le32() {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value |= uint32_t(Byte()) << (8 * k);
        return value;
    }
    // The next `count` bytes, or fewer at the end.
    std::vector<uint8_t> Take(size_t count) {
        const size_t taken = count < Left() ? count : Left();
        std::vector<uint8_t> bytes(m_data + m_pos, m_data + m_pos + taken);
        m_pos += taken;
        return bytes;
    }
    std::vector<uint8_t> Rest() { return Take(Left()); }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A chunk pattern on the input: one byte k (k % kMaxChunkSizes counts), then k size bytes; a
// chunk has its size byte + 1 bytes and the sizes repeat. k = 0 feeds the stream whole.
inline constexpr size_t kMaxChunkSizes = 16;

inline std::vector<size_t> ReadChunkPattern(FuzzInput& input) {
    std::vector<size_t> sizes(input.Byte() % kMaxChunkSizes);
    for (size_t& size : sizes) size = size_t(input.Byte()) + 1;
    return sizes;
}

// Calls `feed(pointer, count)` for each piece of `bytes` in the order of the pattern.
template <typename Feed>
void FeedInChunks(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pattern,
                  Feed&& feed) {
    size_t done = 0;
    for (size_t k = 0; done < bytes.size(); ++k) {
        const size_t wanted = pattern.empty() ? bytes.size() : pattern[k % pattern.size()];
        const size_t count = wanted < bytes.size() - done ? wanted : bytes.size() - done;
        feed(bytes.data() + done, count);
        done += count;
    }
}

// A folder for the files a target writes on every input, in memory (/dev/shm) where there is
// one, since a disk file system makes each rewrite cost more than the code under test.
// Removed when the process ends normally.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "dlv-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// Writes a whole file; false when it cannot.
inline bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The targets run with -close_fd_mask=2 so that the core's trace lines do not flood the log;
// a broken contract still has to be told, so this descriptor is taken before libFuzzer closes
// stderr.
inline const int g_reportFd = dup(STDERR_FILENO);

// A broken contract: say which, and abort so that libFuzzer saves the input.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
    char text[512];
    const int length =
        std::snprintf(text, sizeof text, "%s:%d: contract broken: %s\n", file, line, what);
    if (g_reportFd >= 0 && length > 0) {
        [[maybe_unused]] const ssize_t ignored = write(g_reportFd, text, size_t(length));
    }
    std::abort();
}

}  // namespace fuzz

#define FUZZ_REQUIRE(condition) \
    ((condition) ? void(0) : ::fuzz::Broken(#condition, __FILE__, __LINE__))
