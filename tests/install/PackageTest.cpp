// The Debian package, built by cpack from this build into a temporary folder, read back with
// dpkg-deb: its files, its control fields and its maintainer scripts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "InstallLayout.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

// The name becomes part of a shell command without quoting, so it must be a plain program name.
bool HasProgram(const std::string& name) {
    return RunProgram({"sh", "-c", "command -v " + name}).exitCode == 0;
}

// The package is built once and shared. SetUp tells three outcomes apart: no folder means that the
// tools are missing and the test is skipped, while a failed build or a folder without a .deb is a
// failure.
class PackageTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Returning here leaves s_folder null, which is the sign SetUp skips on.
        if (!HasProgram("dpkg-deb") || !HasProgram("dpkg-shlibdeps")) return;
        s_folder = std::make_unique<TempDir>();
        s_build =
            RunProgram({DLV_CPACK_COMMAND, "--config", DLV_CPACK_CONFIG, "-B", s_folder->Path()});
        // Only the top level of the folder is searched. When the build has failed and left no
        // package, s_package stays empty.
        for (const auto& entry : fs::directory_iterator(s_folder->Path())) {
            if (entry.path().extension() == ".deb") s_package = entry.path();
        }
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override {
        // This check comes first because the last one dereferences s_folder.
        if (!s_folder) GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed";
        ASSERT_EQ(s_build.exitCode, 0) << s_build.out << s_build.err;
        ASSERT_FALSE(s_package.empty()) << "no .deb in " << s_folder->Path();
    }

    // Asked for a single field, dpkg-deb prints its bare value and a newline. The newline is cut
    // off, so "utils\n" becomes "utils", and empty output is returned as it is.
    static std::string Field(const std::string& name) {
        const ProgramResult field = RunProgram({"dpkg-deb", "-f", s_package, name});
        EXPECT_EQ(field.exitCode, 0) << field.err;
        return field.out.empty() ? field.out : field.out.substr(0, field.out.size() - 1);
    }

    static std::unique_ptr<TempDir> s_folder;
    static ProgramResult s_build;
    static std::string s_package;
};

std::unique_ptr<TempDir> PackageTest::s_folder;
ProgramResult PackageTest::s_build;
std::string PackageTest::s_package;

struct Member {
    std::string mode, owner, path, linkTarget;
};

// dpkg-deb -c: "mode owner size date time ./path[ -> target]".
std::vector<Member> Members(const std::string& listing) {
    std::vector<Member> members;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Member member;
        std::string size, date, time, arrow;
        // A link's line has eight words, ending in "->" and the target. A plain file's line ends
        // after the path, so the last two reads fail and linkTarget stays empty. Words end at
        // blanks, so a path with a space would be cut short.
        words >> member.mode >> member.owner >> size >> date >> time >> member.path >> arrow >>
            member.linkTarget;
        members.push_back(member);
    }
    return members;
}

TEST_F(PackageTest, HoldsTheInstallLayoutUnderUsr) {
    const ProgramResult listing = RunProgram({"dpkg-deb", "-c", s_package});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    std::set<std::string> files;
    for (const Member& member : Members(listing.out)) {
        SCOPED_TRACE(member.path);
        EXPECT_EQ(member.owner, "root/root");
        // The first letter of the mode is the type: d, l or -. Folders have had their owner
        // checked by now, but InstalledFiles lists only files and links.
        if (member.mode[0] == 'd') continue;
        files.insert(member.path);
        bool program = member.path == "./usr/bin/kr9300e-image";
        bool link = false;
        for (const std::string name : install::kLinkedPrograms) {
            // The earlier result is kept in the condition, or the next name in the loop would
            // erase a match.
            program = program || member.path == "./usr/" + install::kProgramDir + "/" + name;
            if (member.path == "./usr/bin/" + name) {
                link = true;
                // Relative to usr/bin, this target leads to usr/libexec/DownLoad_Varro.
                EXPECT_EQ(member.linkTarget, "../libexec/DownLoad_Varro/" + name);
            }
        }
        if (member.mode[0] == 'l') {
            EXPECT_TRUE(link) << "a link that is not a program's";
        } else {
            EXPECT_FALSE(link) << "a program on the PATH that is no link";
            // The whole mode is compared, so a group-writable -rw-rw-r-- fails too.
            EXPECT_EQ(member.mode, program ? "-rwxr-xr-x" : "-rw-r--r--");
        }
    }
    std::set<std::string> expected;
    for (const std::string& file : install::InstalledFiles()) expected.insert("./usr/" + file);
    // Only the package has Debian's changelog; the udev rule lands in the system's folder.
    expected.insert("./usr/" + install::kDocDir + "/changelog.Debian.gz");
    EXPECT_EQ(files, expected);
    EXPECT_EQ(expected.count("./usr/lib/udev/rules.d/70-kr9300e.rules"), 1u);
}

TEST_F(PackageTest, ControlFieldsNameThePackageAndItsLibraries) {
    EXPECT_EQ(Field("Package"), "download-varro");
    EXPECT_EQ(Field("Version"), DLV_PROJECT_VERSION "-1");
    const ProgramResult arch = RunProgram({"dpkg", "--print-architecture"});
    // The newline is put back because dpkg's own output still has it.
    EXPECT_EQ(Field("Architecture") + "\n", arch.out);
    EXPECT_EQ(Field("Section"), "utils");
    EXPECT_EQ(Field("Priority"), "optional");
    // MatchesRegex must match the entire field: a name, then an address in angle brackets.
    EXPECT_THAT(Field("Maintainer"), MatchesRegex(".+ <.+@.+>"));
    EXPECT_THAT(Field("Description"), HasSubstr("firmware upgrade tool for the KR9300E"));
    // From dpkg-shlibdeps, with versions, and the platform plugin the window needs.
    const std::string depends = Field("Depends");
    for (const char* library : {"libc6 (>= ", "libstdc++6 (>= ", "libqt6core6 (>= ",
                                "libqt6gui6 (>= ", "libqt6widgets6 (>= ", "qt6-qpa-plugins"}) {
        EXPECT_THAT(depends, HasSubstr(library));
    }
}

// The scripts reload udev where it runs and never fail: a chroot or a container has udevadm
// but no udev to talk to, and an install must not fail there.
TEST_F(PackageTest, MaintainerScriptsReloadUdevOnlyWhereItRunsAndNeverFail) {
    TempDir control;
    ASSERT_EQ(RunProgram({"dpkg-deb", "-e", s_package, control.File("DEBIAN")}).exitCode, 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(control.File("DEBIAN")))
        names.insert(entry.path().filename());
    // The exact set also rules out further scripts, such as a preinst or prerm.
    EXPECT_EQ(names, (std::set<std::string>{"control", "md5sums", "postinst", "postrm"}));

    // A udevadm that records its arguments and fails, first on the PATH.
    const std::string log = control.File("udevadm.log");
    // "$*" writes each call as one line of the log. The exit code 1 shows whether a script passes
    // on udevadm's failure.
    const std::string stub =
        control.Write("bin/udevadm", "#!/bin/sh\necho \"$*\" >> " + log + "\nexit 1\n");
    // The shell passes over a file it may not execute and would go on to the real udevadm.
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    // The expectation follows the machine: without this socket every run below must leave no call
    // at all.
    const bool udevRuns = fs::exists("/run/udev/control");
    const std::string path = "PATH=" + control.File("bin") + ":/usr/bin:/bin";
    // After an install the rules are reloaded before the trigger, so that the replayed events meet
    // the new rule. A removal only reloads, and a purge or an upgrade calls nothing.
    const struct {
        const char* script;
        const char* argument;
        const char* calls;  // where udev runs
    } runs[] = {{"postinst", "configure", "control --reload\ntrigger --subsystem-match=tty\n"},
                {"postrm", "remove", "control --reload\n"},
                {"postrm", "purge", ""},
                {"postrm", "upgrade", ""}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.script) + " " + run.argument);
        const std::string script = control.File("DEBIAN/") + run.script;
        struct stat info {};
        ASSERT_EQ(stat(script.c_str(), &info), 0);
        // The mode is checked apart because the run below goes through sh, which would not notice
        // a missing execute bit.
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        // The stub appends, so the calls of the previous run must go. Removing a log that does not
        // exist yet is no error.
        fs::remove(log);
        const ProgramResult result = RunProgram({"env", path, "sh", script, run.argument});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // A run without calls leaves no log, so this relies on a missing file reading as no bytes.
        const std::vector<uint8_t> calls = ReadFileBytes(log);
        EXPECT_EQ(std::string(calls.begin(), calls.end()), udevRuns ? run.calls : "");
    }
}

TEST_F(PackageTest, LintianFindsNoError) {
    if (!HasProgram("lintian")) GTEST_SKIP() << "lintian is not installed";
    const ProgramResult lintian = RunProgram({"lintian", "--no-tag-display-limit", s_package});
    // Lintian is judged by its output, where errors start a line with "E: ". Warnings do not fail
    // the test. The explicit \n is there because ^ stands only for the start of the whole text.
    EXPECT_THAT(lintian.out, Not(testing::ContainsRegex("(^|\n)E: "))) << lintian.out;
}

}  // namespace
