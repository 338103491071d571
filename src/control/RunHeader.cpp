#include "control/RunHeader.h"

#include <mutex>
#include <string>

#include "common/ToolVersion.h"
#include "control/BuildId.h"
#include "image/FlashConfig.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"

namespace {

constexpr int kDataFileKinds[] = {kPathSumsangCfg, kPathHynixCfg, kPathDatafileS, kPathDatafileH};

std::string CompilerName() {
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return "unknown compiler";
#endif
}

std::string FileState(const std::string& path) {
    const platform::FileState state = platform::ExamineFile(path);
    switch (state.kind) {
        case platform::FileKind::Missing:
            return "missing";
        case platform::FileKind::Unknown:
            return "size unknown (" + state.error.message() + ")";
        case platform::FileKind::Regular:
            return std::to_string(state.size) + " bytes";
        default:
            return "not a regular file";
    }
}

void WriteHeader() {
    platform::Trace(std::string("DownLoad_Varro ") + TOOL_VERSION + "_" + TOOL_DATE + ", build " +
                    kBuildCommit + " (" + kBuildType + ", " + CompilerName() + ")");
    platform::Trace("system: " + platform::SystemDescription());
    platform::Trace("program: " + platform::ProgramPath());
    platform::Trace("data folder: " + platform::DataDir());
    for (const int kind : kDataFileKinds) {
        std::string path;
        GetDataFilePath(path, kind);
        // Keeps what follows the last separator; with none, rfind gives npos, npos + 1 wraps to 0
        // and the whole path stays.
        const std::string name = path.substr(path.rfind(platform::PathSeparator()) + 1);
        platform::Trace("  " + name + ": " + FileState(path));
    }
}

}  // namespace

void TraceRunHeader() {
    // Threads that arrive during the first call wait until the header is complete.
    static std::once_flag written;
    std::call_once(written, WriteHeader);
}
