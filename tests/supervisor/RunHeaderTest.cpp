// The lines a run's trace starts with. Only the first call of a process writes them, so the
// case runs in a child process of its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/ToolVersion.h"
#include "control/RunHeader.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "support/UpgradeRig.h"

namespace {

using testing::ExitedWithCode;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Runs in the child. The captured text is taken back before the checks, which also ends the
// capture, so what EndChild prints can reach the parent's stderr.
[[noreturn]] void WriteTheHeaderTwice(const std::string& dataDir) {
    platform::SetDataDir(dataDir);
    ::testing::internal::CaptureStderr();
    TraceRunHeader();
    TraceRunHeader();
    const std::string trace = ::testing::internal::GetCapturedStderr();

    const std::string version = std::string("DownLoad_Varro ") + TOOL_VERSION + "_" + TOOL_DATE;
    // Two calls must leave exactly one version line; a second header would make the count 2.
    rig::Require(Count(trace, version + ", build ") == 1, "not one version line:\n" + trace);
    const std::string lines[] = {
        "system: " + platform::SystemDescription(),
        "program: " + platform::ProgramPath() + "\n",
        "data folder: " + dataDir + "\n",
        "  sumsang.cfg: 5 bytes\n",
        "  hynix.cfg: missing\n",
        "  datafile_s: not a regular file\n",
        "  datafile_h: 0 bytes\n",
    };
    // Each search starts where the previous line was found, so a line that is present but too
    // early counts as missing.
    size_t from = trace.find(version);
    for (const std::string& line : lines) {
        from = trace.find(line, from);
        rig::Require(from != std::string::npos, "missing in order: " + line + "\n" + trace);
    }
    rig::EndChild(true, "header");
}

void WriteFile(const std::string& path, const std::string& content) {
    std::FILE* file = platform::OpenFile(path, "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

// The data folder as it is named: plain, and with Chinese characters and a space, which a
// narrow path on Windows would find missing.
class RunHeader : public ::testing::TestWithParam<const char*> {};

TEST_P(RunHeader, NamesToolSystemAndDataFilesOnce) {
    rig::UseThreadsafeDeathTests();
    rig::ScenarioDir scenario;
    const std::string sep(1, platform::PathSeparator());
    const std::string dir = scenario.Path() + sep + GetParam();
    std::error_code error;
    ASSERT_TRUE(platform::MakeFolders(dir + sep + "datafile_s", error)) << error.message();
    WriteFile(dir + sep + "sumsang.cfg", "12345");
    WriteFile(dir + sep + "datafile_h", "");
    EXPECT_EXIT(WriteTheHeaderTwice(dir), ExitedWithCode(rig::kChildPassed), "child passed");
}

INSTANTIATE_TEST_SUITE_P(DataFolders, RunHeader, ::testing::Values("files", "升级 工具"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? "Plain" : "ChineseWithASpace";
                         });

}  // namespace
