// `cmake --install` of this build into a temporary prefix, and what it lays out there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>

#include "InstallLayout.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

using install::kProgramDir;

// Installs the build once into a temporary prefix, then checks the resulting tree from several
// sides: the exact set of paths, the links in bin, programs run from there, the icons, the udev
// rule, the desktop entries and the metainfo. The prefix and the installer's result are static, so
// the tests share one tree and must add nothing to it, or the exact listing would depend on the
// order they run in. Expected paths come from InstallLayout.h. Checks that need an outside program
// skip when it cannot be started.
class InstallTest : public testing::Test {
  protected:
    // Nothing is asserted here. The result is kept, and SetUp reports a failed install in each
    // test along with the installer's output.
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<TempDir>();
        s_install = RunProgram(
            {DLV_CMAKE_COMMAND, "--install", DLV_BUILD_DIR, "--prefix", s_prefix->Path()});
    }
    // Drops the folder when the suite ends instead of at static destruction; Installed() must not
    // be called after this, as the pointer is then null.
    static void TearDownTestSuite() { s_prefix.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so no test goes on to look
    // through a tree that was half laid out.
    void SetUp() override { ASSERT_EQ(s_install.exitCode, 0) << s_install.out << s_install.err; }

    static std::string Installed(const std::string& relative) { return s_prefix->File(relative); }

    static std::unique_ptr<TempDir> s_prefix;
    static ProgramResult s_install;
};

std::unique_ptr<TempDir> InstallTest::s_prefix;
ProgramResult InstallTest::s_install;

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a program counts as well. The execute bit is the one for
    // others: mode 0755 passes and 0750 does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH);
}

// Width and height from a PNG's header chunk; 0, 0 when the file is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, then width and
    // height at 4 each. The length test must come first, since std::equal reads eight bytes
    // without checking that they are there.
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin())) return {0, 0};
    // PNG stores the most significant byte first: 00 00 01 00 gives 256. Each byte is widened to
    // uint32_t before the shift, as a plain int could overflow at 24 bits.
    auto bigEndian = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
               uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
    };
    return {bigEndian(16), bigEndian(20)};
}

TEST_F(InstallTest, LaysOutExactlyTheExpectedFiles) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(s_prefix->Path())) {
        // is_directory follows links, so a link in bin that leads to a program is listed like a
        // file.
        if (!entry.is_directory()) files.insert(entry.path().lexically_relative(s_prefix->Path()));
    }
    // Comparing whole sets catches a file too many as well as one that is missing.
    EXPECT_EQ(files, install::InstalledFiles());
}

// The window and the command-line tool read their four files from the folder of
// /proc/self/exe: the link's target's, where the files go.
TEST_F(InstallTest, ProgramsOnThePathAreLinksIntoTheirOwnFolder) {
    for (const std::string program : install::kLinkedPrograms) {
        SCOPED_TRACE(program);
        const std::string link = Installed("bin/" + program);
        // Fatal, because read_symlink below throws on a path that is no link.
        ASSERT_TRUE(fs::is_symlink(link));
        // Relative, so that the tree can be moved (DESTDIR, packages).
        EXPECT_TRUE(fs::read_symlink(link).is_relative()) << fs::read_symlink(link);
        // Both sides are resolved, so a link anywhere in the prefix's own path makes no
        // difference.
        EXPECT_EQ(fs::canonical(link), fs::canonical(Installed(kProgramDir + "/" + program)));
        EXPECT_TRUE(IsExecutableFile(Installed(kProgramDir + "/" + program)));
    }
}

TEST_F(InstallTest, UpgradeToolRunsThroughItsLink) {
    const ProgramResult version = RunProgram({Installed("bin/kr9300e-upgrade"), "--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_THAT(version.out, testing::StartsWith("kr9300e-upgrade "));
}

// This machine has no card: --list says where the installed tree's document lies.
TEST_F(InstallTest, UpgradeToolNamesTheInstalledDocument) {
    // The message is expected to hold the resolved path, so links in the temporary folder's path
    // are resolved here too.
    const std::string doc = fs::canonical(Installed(install::kDocDir + "/linux.md"));
    // env sets the language for the child alone, whatever locale the tests run under.
    const ProgramResult english =
        RunProgram({"env", "LC_ALL=C", Installed("bin/kr9300e-upgrade"), "--list"});
    EXPECT_EQ(english.exitCode, 1) << english.err;
    EXPECT_THAT(english.out, HasSubstr("if it still does not show, see " + doc + " ("));
    const ProgramResult chinese =
        RunProgram({"env", "LC_ALL=zh_CN.UTF-8", Installed("bin/kr9300e-upgrade"), "--list"});
    EXPECT_THAT(chinese.out, HasSubstr("如仍未出现, 请看 " + doc + " ("));
}

// This program is itself the file in bin; it is not among kLinkedPrograms.
TEST_F(InstallTest, ImageToolRunsFromTheInstalledTree) {
    const ProgramResult help = RunProgram({Installed("bin/kr9300e-image"), "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_THAT(help.out, HasSubstr("kr9300e-image info FILE"));
}

TEST_F(InstallTest, IconsAreThePngsOfTheirSize) {
    // uint32_t gives the expected pair the same type as PngSize's result.
    for (const uint32_t size : install::kIconSizes) {
        EXPECT_EQ(PngSize(Installed(install::IconPath(size))), std::make_pair(size, size)) << size;
    }
    const std::vector<uint8_t> svg =
        ReadFileBytes(Installed("share/icons/hicolor/scalable/apps/DownLoad_Varro.svg"));
    EXPECT_THAT(std::string(svg.begin(), svg.end()), HasSubstr("<svg "));
}

// The scalable icon is what the larger PNGs are made from: rendered at 256 pixels it has their
// size (rsvg-convert, where it is installed, as resource/make-icons.sh uses it).
TEST_F(InstallTest, ScalableIconRenders) {
    // The picture goes to a folder of its own, to keep the shared prefix as it was installed.
    TempDir out;
    const ProgramResult render = RunProgram(
        {"rsvg-convert", "--width", "256", "--height", "256", "--output", out.File("icon.png"),
         Installed("share/icons/hicolor/scalable/apps/DownLoad_Varro.svg")});
    // Only -1 counts as not installed; any other nonzero code is a failed render and fails the
    // test.
    if (render.exitCode == -1) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(PngSize(out.File("icon.png")), std::make_pair(256u, 256u));
}

TEST_F(InstallTest, UdevRuleIsTheOneInTheSources) {
    EXPECT_EQ(ReadFileBytes(Installed(install::kUdevRule)),
              ReadFileBytes(std::string(DLV_SOURCE_DIR) + "/resource/70-kr9300e.rules"));
}

TEST_F(InstallTest, DesktopEntriesPassDesktopFileValidate) {
    for (const std::string name : install::kDesktopEntries) {
        SCOPED_TRACE(name);
        const std::string entry = Installed("share/applications/" + name + ".desktop");
        const ProgramResult check = RunProgram({"desktop-file-validate", entry});
        if (check.exitCode == -1) GTEST_SKIP() << "desktop-file-validate is not installed";
        EXPECT_EQ(check.exitCode, 0);
        // The validator can exit with 0 and still print warnings or hints, so its output must be
        // empty too.
        EXPECT_EQ(check.out + check.err, "") << "no errors, warnings or hints";
    }
}

// Takes a full path, so callers pass theirs through Installed() first.
std::string InstalledText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(InstallTest, DesktopEntriesStartTheirLinksAndShowTheIcon) {
    const struct {
        const char* program;
        const char* chineseName;  // as the window's own title says it
    } entries[] = {{"DownLoad_Varro", "KR9300E升级工具"},
                   {"DownLoad_Varro_station", "KR9300E多卡升级工具"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.program);
        const std::string program = e.program;
        const std::string entry =
            InstalledText(Installed("share/applications/" + program + ".desktop"));
        // The newlines on both sides pin the whole line: without the last one, Exec=DownLoad_Varro
        // would also match Exec=DownLoad_Varro_station.
        EXPECT_THAT(entry, HasSubstr("\nExec=" + program + "\n"));  // bin/<program>, on the PATH
        EXPECT_THAT(entry, HasSubstr("\nIcon=DownLoad_Varro\n"));   // the hicolor icons' name
        EXPECT_THAT(entry, HasSubstr("\nName[zh_CN]=" + std::string(e.chineseName) + "\n"));
        // Only the presence of a Chinese comment is checked; its wording is free.
        EXPECT_THAT(entry, HasSubstr("\nComment[zh_CN]="));
    }
}

TEST_F(InstallTest, MetainfoPassesAppstreamValidation) {
    // With --no-net the validator does not try the URLs, so the result does not depend on a
    // connection.
    const ProgramResult check =
        RunProgram({"appstreamcli", "validate", "--no-net", Installed(install::kMetainfo)});
    if (check.exitCode == -1) GTEST_SKIP() << "appstreamcli (appstream) is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST_F(InstallTest, MetainfoNamesTheEntryTheScreenshotAndThisRelease) {
    const std::string metainfo = InstalledText(Installed(install::kMetainfo));
    EXPECT_THAT(metainfo, HasSubstr("<launchable type=\"desktop-id\">DownLoad_Varro.desktop<"));
    EXPECT_THAT(metainfo, HasSubstr("/docs/window.png</image>"));
    // The version is joined in as a string literal, so raising the project version fails this test
    // until the metainfo has a release entry for it.
    EXPECT_THAT(metainfo, HasSubstr("<release version=\"" DLV_PROJECT_VERSION "\""));
}

}  // namespace
