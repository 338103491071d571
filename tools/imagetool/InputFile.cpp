/*
 * Checks and loads input files without throwing on file errors: each failure becomes a message in
 * `error`. ExamineInput judges a path by its type and size before anything is opened, since
 * opening a pipe or reading a device could block or never end. LoadFile runs the same check
 * itself, so callers need not call ExamineInput first.
 */
#include "imagetool/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace imagetool {
namespace {

namespace fs = std::filesystem;

const char* KindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        case fs::file_type::fifo:
            return "a pipe";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a file";
    }
}

// unique_ptr skips its deleter for a null pointer, so fclose is not called after a failed fopen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// The error_code forms of std::filesystem: the others throw.
InputState ExamineInput(const std::string& path, const SizeLimit& limit, std::string& error) {
    std::error_code code;
    // status follows symbolic links, so a link to a regular file is accepted.
    const fs::file_status status = fs::status(path, code);
    if (code) {
        error = "cannot open " + path + ": " + code.message();
        return InputState::Unreachable;
    }
    if (status.type() != fs::file_type::regular) {
        error = path + ": " + KindOf(status.type()) + ", not a regular file";
        return InputState::NotAFile;
    }
    const uintmax_t size = fs::file_size(path, code);
    if (code) {
        error = "cannot open " + path + ": " + code.message();
        return InputState::Unreachable;
    }
    // A file of exactly the limit is still allowed.
    if (size > limit.bytes) {
        error = path + ": " + std::to_string(size) + " bytes, more than " + limit.what + " (" +
                std::to_string(limit.bytes) + " bytes)";
        return InputState::TooLarge;
    }
    return InputState::Readable;
}

// stdio rather than a stream: a stream's buffer throws on a read error.
bool LoadFile(const std::string& path, const SizeLimit& limit, std::vector<uint8_t>& bytes,
              std::string& error) {
    if (ExamineInput(path, limit, error) != InputState::Readable) return false;
    std::error_code code;
    const uintmax_t size = fs::file_size(path, code);
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    // Both results are tested before `size` is used, as file_size returns the largest uintmax_t on
    // failure.
    if (code || !file) {
        error = "cannot open " + path + ": " + (code ? code.message() : std::strerror(errno));
        return false;
    }
    // The size as it was looked at, so no more than the limit, even if the file grows.
    bytes.resize(size_t(size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short read is an error only if the stream says so; otherwise the file simply ended early.
    // An empty file loads as an empty vector.
    if (got < bytes.size() && std::ferror(file.get())) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.resize(got);  // it shrank meanwhile
    return true;
}

}  // namespace imagetool
