#include "imagetool/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Files.h"

namespace imagetool {
namespace {

using platform::FileKind;

const char* KindOf(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            return "a folder";
        case FileKind::Device:
            return "a device";
        case FileKind::Pipe:
            return "a pipe";
        case FileKind::Socket:
            return "a socket";
        default:
            return "not a file";
    }
}

// unique_ptr skips its deleter for a null pointer, so fclose is not called after a failed fopen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Looks at the file, and gives its size when it is Readable.
InputState Examine(const std::string& path, const SizeLimit& limit, uintmax_t& size,
                   std::string& error) {
    const platform::FileState state = platform::ExamineFile(path);
    if (state.kind == FileKind::Missing || state.kind == FileKind::Unknown) {
        error = "cannot open " + path + ": " + state.error.message();
        return InputState::Unreachable;
    }
    if (state.kind != FileKind::Regular) {
        error = path + ": " + KindOf(state.kind) + ", not a regular file";
        return InputState::NotAFile;
    }
    if (state.size > limit.bytes) {
        error = path + ": " + std::to_string(state.size) + " bytes, more than " + limit.what +
                " (" + std::to_string(limit.bytes) + " bytes)";
        return InputState::TooLarge;
    }
    size = state.size;
    return InputState::Readable;
}

}  // namespace

InputState ExamineInput(const std::string& path, const SizeLimit& limit, std::string& error) {
    uintmax_t size = 0;
    return Examine(path, limit, size, error);
}

// stdio rather than a stream: a stream's buffer throws on a read error.
bool LoadFile(const std::string& path, const SizeLimit& limit, std::vector<uint8_t>& bytes,
              std::string& error) {
    uintmax_t size = 0;
    if (Examine(path, limit, size, error) != InputState::Readable) return false;
    const std::unique_ptr<std::FILE, FileCloser> file(platform::OpenFile(path, "rb"));
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // The size as it was looked at, so no more than the limit, even if the file grows.
    bytes.resize(size_t(size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < bytes.size() && std::ferror(file.get())) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.resize(got);  // it shrank meanwhile
    return true;
}

}  // namespace imagetool
