// The station's child processes on Windows: CreateProcessW on the program's own path (a folder
// with a space and Chinese characters in its name), its output read line by line, its exit
// code collected. kr9300e-upgrade.exe itself is the child; inherit_probe.exe tells which of
// the tool's handles a child holds.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/ChildProcess.h"
#include "platform/win32/WideText.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

struct ChildRun {
    bool started = false;
    std::string error;
    std::vector<std::string> lines;
    int exitCode = -1;
};

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  platform::ChildStart how = {}) {
    ChildRun run;
    platform::ChildProcess child;
    run.started = child.Start(program, args, run.error, how);
    if (!run.started) return run;
    std::string line;
    while (child.ReadLine(line)) run.lines.push_back(line);
    run.exitCode = child.Wait();
    return run;
}

class ChildProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        m_folder = m_temp.Path() + "\\升级 工具";
        fs::create_directory(Utf8Path(m_folder));
        m_program = m_folder + "\\kr9300e-upgrade.exe";
        fs::copy_file(KR9300E_UPGRADE, Utf8Path(m_program));
    }

    TempDir m_temp;
    std::string m_folder;
    std::string m_program;
};

TEST_F(ChildProcessTest, ReadsTheLinesAndTheExitCode) {
    const ChildRun version = RunChild(m_program, {"--version"});
    ASSERT_TRUE(version.started) << version.error;
    ASSERT_EQ(version.lines.size(), 1u);
    EXPECT_THAT(version.lines[0], testing::StartsWith("kr9300e-upgrade "));
    EXPECT_EQ(version.exitCode, 0);

    // Arguments arrive whole: a folder with a space, Chinese characters and a trailing
    // backslash is a folder (cut at the space or with the backslash taken as a quote's
    // escape, it would be none, exit code 2); a bad option ends it with exit code 2.
    const ChildRun folder = RunChild(m_program, {"--data-dir=" + m_folder + "\\", "--version"});
    ASSERT_TRUE(folder.started) << folder.error;
    EXPECT_EQ(folder.exitCode, 0);
    EXPECT_EQ(folder.lines, version.lines);

    const ChildRun usage = RunChild(m_program, {"--no such option"});
    ASSERT_TRUE(usage.started) << usage.error;
    EXPECT_TRUE(usage.lines.empty());
    EXPECT_EQ(usage.exitCode, 2);
}

// A window program's child has no console of its own (no console window flashes up), and its
// output and exit code come through the pipe as a console program's child's do.
TEST_F(ChildProcessTest, AChildWithoutAConsoleStillTellsItsLinesAndExitCode) {
    for (const bool noConsole : {false, true}) {
        SCOPED_TRACE(noConsole ? "without a console" : "on the tool's console");
        platform::ChildStart how;
        how.noConsole = noConsole;
        const ChildRun version = RunChild(m_program, {"--version"}, how);
        ASSERT_TRUE(version.started) << version.error;
        ASSERT_EQ(version.lines.size(), 1u);
        EXPECT_THAT(version.lines[0], testing::StartsWith("kr9300e-upgrade "));
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(RunChild(m_program, {"--no such option"}, how).exitCode, 2);
    }
}

TEST_F(ChildProcessTest, AProgramThatIsNotThereSaysWhy) {
    const ChildRun missing = RunChild(m_temp.Path() + "\\missing.exe", {"--version"});
    EXPECT_FALSE(missing.started);
    EXPECT_THAT(missing.error, HasSubstr("cannot start "));
    EXPECT_THAT(missing.error, HasSubstr("missing.exe: "));
}

// A pipe of the tool's own, inheritable, with a word waiting in it: as another child's pipe is
// while this one starts.
class InheritablePipe {
  public:
    static constexpr char kWord[] = "pipe-of-another-child";

    InheritablePipe() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        DWORD written = 0;
        m_made = CreatePipe(&m_read, &m_write, &inherit, 0) &&
                 WriteFile(m_write, kWord, DWORD(sizeof kWord - 1), &written, nullptr);
    }
    ~InheritablePipe() {
        if (m_read != nullptr) CloseHandle(m_read);
        if (m_write != nullptr) CloseHandle(m_write);
    }
    InheritablePipe(const InheritablePipe&) = delete;
    InheritablePipe& operator=(const InheritablePipe&) = delete;

    bool Made() const { return m_made; }
    // The read end's value, which an inheriting child holds at the same value.
    std::string ReadEnd() const { return std::to_string(reinterpret_cast<uintptr_t>(m_read)); }

  private:
    HANDLE m_read = nullptr;
    HANDLE m_write = nullptr;
    bool m_made = false;
};

// The exit code of a child started to inherit every inheritable handle of the tool.
int RunInheritingEverything(const std::vector<std::string>& args) {
    std::wstring commandLine;
    for (const std::string& arg : args) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += platform::win32::QuotedArgument(platform::win32::Widen(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return -1;
    }
    DWORD code = 0;
    WaitForSingleObject(started.hProcess, INFINITE);
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return int(code);
}

// The station's children run side by side: one that held another's pipe would keep that pipe
// open, and the tool would not see the other child's output end until this one had ended.
TEST(ChildHandlesTest, AChildHoldsNoHandleOfTheToolButItsStandardOnes) {
    const InheritablePipe pipe;
    ASSERT_TRUE(pipe.Made());
    // The probe finds the pipe where it inherits everything...
    ASSERT_EQ(RunInheritingEverything({INHERIT_PROBE, pipe.ReadEnd(), InheritablePipe::kWord}), 3);
    // ...and not as the station's child.
    const ChildRun child = RunChild(INHERIT_PROBE, {pipe.ReadEnd(), InheritablePipe::kWord});
    ASSERT_TRUE(child.started) << child.error;
    EXPECT_EQ(child.exitCode, 0);
}

}  // namespace
