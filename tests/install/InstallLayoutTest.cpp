// `cmake --install` of this build into a temporary prefix, and what it lays out there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

const std::string kProgramDir = "libexec/DownLoad_Varro";

class InstallTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<TempDir>();
        s_install = RunProgram(
            {DLV_CMAKE_COMMAND, "--install", DLV_BUILD_DIR, "--prefix", s_prefix->Path()});
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override { ASSERT_EQ(s_install.exitCode, 0) << s_install.out << s_install.err; }

    static std::string Installed(const std::string& relative) { return s_prefix->File(relative); }

    static std::unique_ptr<TempDir> s_prefix;
    static ProgramResult s_install;
};

std::unique_ptr<TempDir> InstallTest::s_prefix;
ProgramResult InstallTest::s_install;

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH);
}

// Width and height from a PNG's header chunk; 0, 0 when the file is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin())) return {0, 0};
    auto bigEndian = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
               uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
    };
    return {bigEndian(16), bigEndian(20)};
}

TEST_F(InstallTest, LaysOutExactlyTheExpectedFiles) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(s_prefix->Path())) {
        if (!entry.is_directory()) files.insert(entry.path().lexically_relative(s_prefix->Path()));
    }
    const std::set<std::string> expected = {
        "bin/DownLoad_Varro",
        "bin/kr9300e-image",
        kProgramDir + "/DownLoad_Varro",
        "share/applications/DownLoad_Varro.desktop",
        "share/icons/hicolor/16x16/apps/DownLoad_Varro.png",
        "share/icons/hicolor/32x32/apps/DownLoad_Varro.png",
        "share/doc/DownLoad_Varro/linux.md",
        "lib/udev/rules.d/70-kr9300e.rules",
    };
    EXPECT_EQ(files, expected);
}

TEST_F(InstallTest, ProgramOnThePathIsALinkIntoItsOwnFolder) {
    const std::string link = Installed("bin/DownLoad_Varro");
    ASSERT_TRUE(fs::is_symlink(link));
    // Relative, so that the tree can be moved (DESTDIR, packages).
    EXPECT_TRUE(fs::read_symlink(link).is_relative()) << fs::read_symlink(link);
    // The program finds its files in the folder of /proc/self/exe: the link's target's.
    EXPECT_EQ(fs::canonical(link), fs::canonical(Installed(kProgramDir + "/DownLoad_Varro")));
    EXPECT_TRUE(IsExecutableFile(Installed(kProgramDir + "/DownLoad_Varro")));
}

TEST_F(InstallTest, ImageToolRunsFromTheInstalledTree) {
    const ProgramResult help = RunProgram({Installed("bin/kr9300e-image"), "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_THAT(help.out, HasSubstr("kr9300e-image info FILE"));
}

TEST_F(InstallTest, IconsAreThePngsOfTheirSize) {
    for (uint32_t size : {16u, 32u}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(Installed("share/icons/hicolor/" + dir + "/apps/DownLoad_Varro.png")),
                  std::make_pair(size, size))
            << dir;
    }
}

TEST_F(InstallTest, UdevRuleIsTheOneInTheSources) {
    EXPECT_EQ(ReadFileBytes(Installed("lib/udev/rules.d/70-kr9300e.rules")),
              ReadFileBytes(std::string(DLV_SOURCE_DIR) + "/resource/70-kr9300e.rules"));
}

TEST_F(InstallTest, DesktopEntryPassesDesktopFileValidate) {
    const std::string entry = Installed("share/applications/DownLoad_Varro.desktop");
    const ProgramResult check = RunProgram({"desktop-file-validate", entry});
    if (check.exitCode == -1) GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out + check.err, "") << "no errors, warnings or hints";
}

TEST_F(InstallTest, DesktopEntryStartsTheLinkAndShowsTheIcon) {
    const std::vector<uint8_t> bytes =
        ReadFileBytes(Installed("share/applications/DownLoad_Varro.desktop"));
    const std::string entry(bytes.begin(), bytes.end());
    EXPECT_THAT(entry, HasSubstr("\nExec=DownLoad_Varro\n"));  // bin/DownLoad_Varro, on the PATH
    EXPECT_THAT(entry, HasSubstr("\nIcon=DownLoad_Varro\n"));  // the hicolor icons' name
}

}  // namespace
