// Fuzz target: kr9300e-image's command line and its file reading, run in-process with what it
// prints caught in memory.
//
// Input: one byte n (n % 12 arguments), then each argument as a length byte and that many
// bytes; the rest is the content of the file "f". Every "%" in an argument stands for a
// scratch folder that holds, anew for each input, "f", an empty folder "d", a pipe "p" and a
// sparse file "big" one byte larger than the largest image the format describes; /dev/zero and
// /dev/null may be named too. An argument ends at a NUL (as on a real command line), and a line
// feed in it becomes "?", so that a message line stays one line. Inputs that would read or
// write anything else, or write to the pipe, are left out.
//
// Contract: the exit code is the one a plain reading of the usage text gives (2 for malformed
// options, before any file is touched; 0 for help and version); each error is one line on
// stderr that names the tool, with nothing on stdout. info refuses a folder, device, pipe or
// oversize file with exit code 1 without reading it, and otherwise reports what
// CheckImageFile says, exit code 0 exactly when it accepts. create refuses, with exit code 1,
// a segment file that is no regular file or larger than a segment can be; otherwise it
// writes exactly the image that the options describe or says, with exit code 1, why the file
// cannot be written, leaving no file behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "ImageToolModel.h"
#include "common/ImageFormat.h"
#include "image/ImageVerify.h"
#include "imagetool/ImageBuilder.h"
#include "imagetool/ImageReport.h"
#include "imagetool/ImageTool.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxArgs = 12;
constexpr uint64_t kLargestImageSize = 100 + 9 * (uint64_t(0xFFFFFFFF) + 3);

const fuzz::ScratchFolder& Scratch() {
    static const fuzz::ScratchFolder folder;
    return folder;
}

// The scratch folder as every input finds it.
void LayScratch(const std::vector<uint8_t>& content) {
    const fs::path root = Scratch().Path();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) fs::remove_all(entry, error);
    FUZZ_REQUIRE(fuzz::WriteBytes(Scratch().File("f"), content.data(), content.size()));
    FUZZ_REQUIRE(fs::create_directory(root / "d", error));
    FUZZ_REQUIRE(mkfifo(Scratch().File("p").c_str(), 0600) == 0);
    FUZZ_REQUIRE(fuzz::WriteBytes(Scratch().File("big"), nullptr, 0));
    FUZZ_REQUIRE(truncate(Scratch().File("big").c_str(), off_t(kLargestImageSize + 1)) == 0);
}

std::vector<std::string> ReadArgs(fuzz::FuzzInput& input) {
    std::vector<std::string> args(input.Byte() % kMaxArgs);
    for (std::string& arg : args) {
        const std::vector<uint8_t> bytes = input.Take(input.Byte());
        for (const uint8_t byte : bytes) {
            if (byte == 0) break;
            if (byte == '%') {
                arg += Scratch().Path();
            } else {
                arg += byte == '\n' ? '?' : char(byte);
            }
        }
    }
    return args;
}

// Inside the scratch folder, by the path's own words (it holds no links).
bool InScratch(const std::string& path) {
    const fs::path relative =
        fs::path(path).lexically_normal().lexically_relative(Scratch().Path());
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

bool SafeToRead(const std::string& path) {
    return path == "/dev/zero" || path == "/dev/null" || InScratch(path);
}

bool SafeToWrite(const std::string& path) {
    return InScratch(path) &&
           fs::path(path).lexically_normal() != fs::path(Scratch().File("p")).lexically_normal();
}

bool SafeCall(const std::vector<std::string>& args, const fuzz::ToolCall& call) {
    // Whatever the tool makes of them, the values of -o stay inside.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if ((args[i] == "-o" || args[i] == "--output") && !SafeToWrite(args[i + 1])) return false;
    }
    for (const auto& segment : call.segmentFiles) {
        if (!SafeToRead(segment.second)) return false;
    }
    return call.command != fuzz::ToolCommand::Info || SafeToRead(call.image);
}

struct Caught {
    int exitCode;
    std::string out, err;
};

std::string Drain(std::FILE* stream, char*& buffer, size_t& size) {
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

Caught RunTool(const std::vector<std::string>& args) {
    char *outBuffer = nullptr, *errBuffer = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outBuffer, &outSize);
    std::FILE* err = open_memstream(&errBuffer, &errSize);
    FUZZ_REQUIRE(out != nullptr && err != nullptr);
    Caught caught;
    caught.exitCode = imagetool::RunImageTool(args, {out, err});
    caught.out = Drain(out, outBuffer, outSize);
    caught.err = Drain(err, errBuffer, errSize);
    return caught;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// One error line that starts with `start`, and nothing on stdout.
void RequireErrorLine(const Caught& caught, const std::string& start) {
    FUZZ_REQUIRE(caught.out.empty());
    FUZZ_REQUIRE(StartsWith(caught.err, start));
    FUZZ_REQUIRE(std::count(caught.err.begin(), caught.err.end(), '\n') == 1);
    FUZZ_REQUIRE(caught.err.back() == '\n');
}

enum class FileLook { Missing, NotAFile, Oversize, Regular };

FileLook Look(const std::string& path, uint64_t limit) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return FileLook::Missing;
    if (!S_ISREG(info.st_mode)) return FileLook::NotAFile;
    return uint64_t(info.st_size) > limit ? FileLook::Oversize : FileLook::Regular;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_REQUIRE(fd >= 0);
    uint8_t block[4096];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
    close(fd);
    FUZZ_REQUIRE(got == 0);
    return bytes;
}

void CheckInfo(const fuzz::ToolCall& call, const Caught& caught) {
    const FileLook look = Look(call.image, kLargestImageSize);
    if (look == FileLook::NotAFile || look == FileLook::Oversize) {
        FUZZ_REQUIRE(caught.exitCode == 1);
        RequireErrorLine(caught, "kr9300e-image info: ");
        return;
    }
    // The tool leaves a file it cannot look at to the validator, as it leaves the rest.
    const ImageVerdict verdict = CheckImageFile(call.image);
    FUZZ_REQUIRE(look == FileLook::Regular || verdict.fault == ImageFault::OpenFailed);
    FUZZ_REQUIRE(caught.exitCode == (verdict.fault == ImageFault::None ? 0 : 1));
    FUZZ_REQUIRE(caught.err.empty());
    const std::string last = "validation: " + imagetool::DescribeVerdict(verdict) + "\n";
    FUZZ_REQUIRE(caught.out.size() >= last.size());
    FUZZ_REQUIRE(caught.out.compare(caught.out.size() - last.size(), last.size(), last) == 0);
}

// Runs create and checks it; the files are looked at before it runs, as it finds them.
void RunAndCheckCreate(const std::vector<std::string>& args, fuzz::ToolCall call) {
    for (const auto& [entry, file] : call.segmentFiles) {
        if (Look(file, 0xFFFFFFFF) != FileLook::Regular) {
            const Caught caught = RunTool(args);
            FUZZ_REQUIRE(caught.exitCode == 1);
            RequireErrorLine(caught,
                             "kr9300e-image create: segment " + std::to_string(entry) + ": ");
            return;
        }
        call.recipe.segments.push_back({entry, ReadWhole(file)});
    }
    const std::vector<uint8_t> expected = imagetool::BuildImage(call.recipe);
    struct stat before {};
    const bool existed = lstat(call.output.c_str(), &before) == 0;
    const Caught caught = RunTool(args);
    if (caught.exitCode == 1) {
        RequireErrorLine(caught, "kr9300e-image create: cannot write " + call.output + ": ");
        struct stat after {};
        FUZZ_REQUIRE(existed || lstat(call.output.c_str(), &after) != 0);
        return;
    }
    FUZZ_REQUIRE(caught.exitCode == 0);
    FUZZ_REQUIRE(caught.err.empty());
    FUZZ_REQUIRE(StartsWith(
        caught.out, "wrote " + call.output + ": " + std::to_string(expected.size()) + " bytes, "));
    FUZZ_REQUIRE(Look(call.output, UINT64_MAX) == FileLook::Regular);
    FUZZ_REQUIRE(ReadWhole(call.output) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::vector<std::string> args = ReadArgs(input);
    const fuzz::ToolCall call = fuzz::ModelToolCall(args);
    if (!SafeCall(args, call)) return -1;  // not kept in the corpus
    LayScratch(input.Rest());

    if (call.command == fuzz::ToolCommand::Create) {
        RunAndCheckCreate(args, call);
        return 0;
    }
    const Caught caught = RunTool(args);
    switch (call.command) {
        case fuzz::ToolCommand::Usage:
            FUZZ_REQUIRE(caught.exitCode == 2);
            RequireErrorLine(caught, "kr9300e-image");
            break;
        case fuzz::ToolCommand::Help:
            FUZZ_REQUIRE(caught.exitCode == 0);
            FUZZ_REQUIRE(caught.err.empty() && StartsWith(caught.out, "Usage:\n"));
            break;
        case fuzz::ToolCommand::Version:
            FUZZ_REQUIRE(caught.exitCode == 0);
            FUZZ_REQUIRE(caught.err.empty());
            FUZZ_REQUIRE(caught.out == std::string("kr9300e-image ") + DLV_PROJECT_VERSION + "\n");
            break;
        case fuzz::ToolCommand::Info:
            CheckInfo(call, caught);
            break;
        case fuzz::ToolCommand::Create:
            break;
    }
    // Only create writes.
    std::error_code error;
    const auto entries =
        std::distance(fs::directory_iterator(Scratch().Path(), error), fs::directory_iterator());
    FUZZ_REQUIRE(!error && entries == 4 && fs::is_empty(Scratch().File("d"), error));
    return 0;
}
