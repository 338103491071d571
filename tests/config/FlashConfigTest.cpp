// Choosing and loading the flash configuration file for the card's version reply.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/SharedState.h"
#include "config/ConfigTestSupport.h"
#include "image/FlashConfig.h"
#include "platform/Platform.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace {

// 17 characters: CR LF, six up to and including the colon, seven of version, CR LF. The padded
// reply in the version test counts on this length.
constexpr char kSamsungReply[] = "\r\n^HVER:2.00.00\r\n";
constexpr char kHynixReply[] = "\r\n^HVER:2.10.00\r\n";

class FlashConfigTest : public ::testing::Test {
  protected:
    // The settings, the version text and the data folder are process-wide, so the reset runs on
    // both sides of a test to keep one test's values out of the next.
    void SetUp() override {
        ResetProcessState();
        platform::SetDataDir(m_dir.Path());
    }
    void TearDown() override { ResetProcessState(); }

    // The result is 1 when a configuration file was read and 0 otherwise. The version text goes to
    // the global buffer, and the settings go to the global table and payload size, which is where
    // the tests look for them.
    int Load(const char* reply) { return CFlashConfig().LoadForVersion(reply, g_szVersion); }
    void WriteConfig(const std::string& name, const std::string& content) {
        m_dir.Write(name, content);
    }

    TempDir m_dir;
};

TEST_F(FlashConfigTest, DataFilePathsLieInTheDataFolder) {
    const struct {
        int kind;
        const char* name;
    } cases[] = {{kPathSumsangCfg, "sumsang.cfg"},
                 {kPathHynixCfg, "hynix.cfg"},
                 {kPathDatafileS, "datafile_s"},
                 {kPathDatafileH, "datafile_h"}};
    for (const auto& c : cases) {
        std::string path = "unchanged";
        GetDataFilePath(path, c.kind);
        EXPECT_EQ(path, m_dir.Path() + platform::PathSeparator() + c.name) << c.kind;
    }
    // A kind outside the four above leaves the caller's string alone; the marker text shows that
    // it was neither cleared nor given a folder.
    for (int kind : {-1, 4}) {
        std::string path = "unchanged";
        GetDataFilePath(path, kind);
        EXPECT_EQ(path, "unchanged") << kind;
    }
}

TEST_F(FlashConfigTest, DataFilePathDefaultsToProgramFolder) {
    // An empty data folder stands for the folder of the program, so the path must not begin with a
    // bare separator.
    platform::SetDataDir("");
    std::string path;
    GetDataFilePath(path, kPathHynixCfg);
    EXPECT_EQ(path, platform::ProgramDir() + platform::PathSeparator() + "hynix.cfg");
}

// The version reply decides which file is read, if any; the version text is kept either way.
TEST_F(FlashConfigTest, VersionReplySelectsConfiguration) {
    WriteConfig("sumsang.cfg", "SIZE_PAYLOAD_DATAGRAM = 0x100\r\n");
    WriteConfig("hynix.cfg", "SIZE_PAYLOAD_DATAGRAM = 0x200\r\n");
    // 17 characters of reply and 23 of filler make 40. The first 19 hold the whole reply and two
    // filler characters, and the version ends at its CR, so the filler never reaches it.
    const std::string pad40 = std::string(kSamsungReply) + std::string(40 - 17, 'z');
    // The version runs from after the colon, or from the start when there is none, up to the first
    // CR. A reply without a colon that begins with CR therefore gives an empty version, while the
    // bare 2.10.00 is taken whole. A line feed does not end the text, so it stays in the version
    // and the match fails.
    const struct {
        const char* name;
        std::string reply;
        int result;
        std::string version;
        uint32_t payload;
    } cases[] = {
        {"samsung", kSamsungReply, 1, "2.00.00", 0x100},
        {"hynix", kHynixReply, 1, "2.10.00", 0x200},
        {"bare line feed", "\r\n^HVER:2.00.00\n", 0, "2.00.00\n", kInitialPayloadSize},
        {"blank after colon", "\r\n^HVER: 2.00.00\r\n", 0, " 2.00.00", kInitialPayloadSize},
        {"no colon", "\r\n^HVER2.00.00\r\n", 0, "", kInitialPayloadSize},
        {"no colon, no CR", "2.10.00", 1, "2.10.00", 0x200},
        {"lower-case text", "\r\n^HVER:2.0A.00\r\n", 0, "2.0A.00", kInitialPayloadSize},
        // Only the first 19 characters of a reply count.
        {"40 characters, version inside", pad40, 1, "2.00.00", 0x100},
        {"40 characters after colon", ":" + std::string(39, 'A'), 0, std::string(18, 'A'),
         kInitialPayloadSize},
        {"colon beyond 19 characters", "\r\n^HVER" + std::string(20, ' ') + ":2.00.00\r\n", 0, "",
         kInitialPayloadSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the 0x100 of the first case would still be in force in later cases that
        // read no file and expect the initial size.
        ResetTransferSettings();
        // The fill removes every terminator, so the comparison holds only if the load writes its
        // own, also for an empty version.
        std::memset(g_szVersion, '#', sizeof g_szVersion);
        EXPECT_EQ(Load(c.reply.c_str()), c.result);
        EXPECT_EQ(std::string(g_szVersion), c.version);
        // Each file sets a different size, so this value tells which one was read: 0x100 for
        // sumsang.cfg, 0x200 for hynix.cfg, the initial size for neither.
        EXPECT_EQ(g_nPayloadSize.load(), c.payload);
    }
}

TEST_F(FlashConfigTest, MissingReplyChangesNothing) {
    std::strcpy(g_szVersion, "before");
    // A null reply leaves the buffer as it was, unlike a reply with no usable version, which
    // overwrites it.
    EXPECT_EQ(Load(nullptr), 0);
    EXPECT_STREQ(g_szVersion, "before");
}

TEST_F(FlashConfigTest, MissingOrUnreadableFileKeepsVersion) {
    EXPECT_EQ(Load(kSamsungReply), 0);
    EXPECT_STREQ(g_szVersion, "2.00.00");

    // A folder under the file's name exists but cannot be read as a file. The version is kept even
    // so, because it does not depend on the file being read.
    std::filesystem::create_directory(m_dir.File("hynix.cfg"));
    EXPECT_EQ(Load(kHynixReply), 0);
    EXPECT_STREQ(g_szVersion, "2.10.00");
    EXPECT_EQ(TransferSettingsState::Current(),
              (TransferSettingsState{SegmentAddressTable.Snapshot(), kInitialPayloadSize}));
}

TEST_F(FlashConfigTest, WholeFileSetsEveryKey) {
    // The lines vary the accepted forms: a comment, a key that changes none of the compared
    // settings, an equals sign without blanks, a word after the number and an upper-case 0X.
    WriteConfig("sumsang.cfg",
                "; flash layout of the 2.00.00 card\r\n"
                "HARDWARE_VERSION = 0x20000\r\n"
                "ADDR_BEGIN_FILESYS = 0x02D00000\r\n"
                "ADDR_BEGIN_KERNEL=0x00480000\r\n"
                "ADDR_RUNTIME_KERNEL = 0x20800000 kernel\r\n"
                "ADDR_BEGIN_PHYL1 = 0X002F0000\r\n"
                "ADDR_RUNTIME_PHYL1 = 0x20300000\r\n"
                "ADDR_BEGIN_NEW1 = 0x03F00000\r\n"
                "ADDR_BEGIN_NEW2 = 0x00200000\r\n"
                "SIZE_PAYLOAD_DATAGRAM = 0x10000\r\n");
    // Starting from the state before the load makes the comparison cover what the file does not
    // name as well: entries such as 2 and 3, and the run addresses of 0, 7 and 8, must stay as
    // they are.
    TransferSettingsState expected = TransferSettingsState::Current();
    expected.addresses[0].dwLoadAddr = 0x02D00000;
    expected.addresses[1] = {0x00480000, 0x20800000};
    expected.addresses[4] = {0x002F0000, 0x20300000};
    expected.addresses[7].dwLoadAddr = 0x03F00000;
    expected.addresses[8].dwLoadAddr = 0x00200000;
    expected.payloadSize = 0x10000;

    EXPECT_EQ(Load(kSamsungReply), 1);
    EXPECT_EQ(TransferSettingsState::Current(), expected);
    // A second load of the same file gives the same values.
    EXPECT_EQ(Load(kSamsungReply), 1);
    EXPECT_EQ(TransferSettingsState::Current(), expected);
}

// After a load the trace names every value in force, so that an empty or wrong file shows.
TEST_F(FlashConfigTest, LoadTracesTheValuesInForce) {
    // An empty file counts as loaded, so its trace shows the values that the reset put in place.
    // The second case differs from it in two values only, and 0x480000 is printed with eight
    // digits as 0x00480000.
    const struct {
        const char* name;
        std::string content;
        std::string values;
    } cases[] = {
        {"empty file", "",
         "ADDR_BEGIN_FILESYS=0x02C80000 ADDR_BEGIN_KERNEL=0x00460000 ADDR_BEGIN_PHYL1=0x002E0000 "
         "ADDR_BEGIN_NEW1=0x03E80000 ADDR_BEGIN_NEW2=0x00100000 ADDR_RUNTIME_KERNEL=0x20700000 "
         "ADDR_RUNTIME_PHYL1=0x20280000 SIZE_PAYLOAD_DATAGRAM=0x00020000\n"},
        {"two settings", "ADDR_BEGIN_KERNEL = 0x480000\r\nSIZE_PAYLOAD_DATAGRAM = 0x1000\r\n",
         "ADDR_BEGIN_FILESYS=0x02C80000 ADDR_BEGIN_KERNEL=0x00480000 ADDR_BEGIN_PHYL1=0x002E0000 "
         "ADDR_BEGIN_NEW1=0x03E80000 ADDR_BEGIN_NEW2=0x00100000 ADDR_RUNTIME_KERNEL=0x20700000 "
         "ADDR_RUNTIME_PHYL1=0x20280000 SIZE_PAYLOAD_DATAGRAM=0x00001000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransferSettings();
        WriteConfig("sumsang.cfg", c.content);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Load(kSamsungReply), 1);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        const std::string file = m_dir.Path() + platform::PathSeparator() + "sumsang.cfg";
        // Other trace output may surround the text, but the line feed that ends the expected
        // values allows nothing after the payload size on its line.
        EXPECT_NE(trace.find("configuration in force from " + file + ": " + c.values),
                  std::string::npos)
            << trace;
    }
    // A file that is not read puts nothing in force.
    ::testing::internal::CaptureStderr();
    // This test writes no hynix.cfg, so the load fails at the file and not at the version.
    EXPECT_EQ(Load(kHynixReply), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("in force"), std::string::npos);
}

TEST_F(FlashConfigTest, FileSettingOnlyPayloadKeepsAddresses) {
    // An address unlike the initial one is set first, so a load that put the table back to its
    // initial values would be noticed.
    SegmentAddressTable.SetLoadAddr(1, 0x00123000);
    TransferSettingsState expected = TransferSettingsState::Current();
    expected.payloadSize = 0x8000;
    WriteConfig("hynix.cfg", "SIZE_PAYLOAD_DATAGRAM = 0x8000\r\n");
    EXPECT_EQ(Load(kHynixReply), 1);
    EXPECT_EQ(TransferSettingsState::Current(), expected);
}

TEST_F(FlashConfigTest, LaterLineWins) {
    WriteConfig("sumsang.cfg",
                "ADDR_BEGIN_NEW1 = 0x1000\r\nADDR_BEGIN_NEW1 = 0x2000\r\n"
                "SIZE_PAYLOAD_DATAGRAM = 0x400\r\nSIZE_PAYLOAD_DATAGRAM = 0x0\r\n");
    EXPECT_EQ(Load(kSamsungReply), 1);
    // Entry 7 belongs to ADDR_BEGIN_NEW1: the first line sets 0x1000 and the second replaces it.
    EXPECT_EQ(SegmentAddressTable.Snapshot()[7].dwLoadAddr, 0x2000u);
    // A refused payload size leaves the one before it.
    EXPECT_EQ(g_nPayloadSize.load(), 0x400u);
}

// How the file is cut into lines: at LF only; lines without their CR are outside the format.
TEST_F(FlashConfigTest, LinesAreSplitAtLineFeedOnly) {
    // A line counts only if a CR is left at its end once the file is cut at LF. In the case with a
    // lone CR both settings form one line, whose number ends at the first CR, so 0x6 is taken and
    // 0x7 is never seen as a setting.
    const struct {
        const char* name;
        std::string content;
        uint32_t kernelLoad;
    } cases[] = {
        {"empty file", "", 0x00460000},
        {"comments only", ";a\r\n;ADDR_BEGIN_KERNEL = 0x1\r\n", 0x00460000},
        {"bare line feeds are skipped", "ADDR_BEGIN_KERNEL = 0x1\nADDR_BEGIN_KERNEL = 0x2\n",
         0x00460000},
        {"last line without line feed keeps its CR", "ADDR_BEGIN_KERNEL = 0x3\r", 0x3},
        {"last line without CR is skipped", "ADDR_BEGIN_KERNEL = 0x4\r\nADDR_BEGIN_KERNEL = 0x5",
         0x4},
        {"CR alone splits nothing", "ADDR_BEGIN_KERNEL = 0x6\rADDR_BEGIN_KERNEL = 0x7\r\n", 0x6},
        {"short lines between", "\r\n\r\nA=x\r\nADDR_BEGIN_KERNEL = 0x8\r\n\r\n", 0x8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransferSettings();
        WriteConfig("sumsang.cfg", c.content);
        // The result is 1 even when no line was usable, since it tells that the file was read and
        // not that a setting changed.
        EXPECT_EQ(Load(kSamsungReply), 1);
        EXPECT_EQ(SegmentAddressTable.Snapshot()[1].dwLoadAddr, c.kernelLoad);
    }
}

TEST_F(FlashConfigTest, HostileLinesAmidGoodOnesAreSkipped) {
    // An overlong key, an overlong number and a run of equals signs come before the good line, and
    // a 70000-character line comes after it. The good line must still be found, and the last one
    // must not undo it.
    std::string content = std::string(300, 'K') + " = 0x1\r\n";
    content += "ADDR_BEGIN_NEW1 = 0x" + std::string(4000, '7') + "\r\n";
    content += "ADDR_BEGIN_NEW2 " + std::string(5000, '=') + "\r\n";
    content += "ADDR_BEGIN_KERNEL = 0x1234\r\n";
    content += std::string(70000, 'x') + "\r\n";
    WriteConfig("sumsang.cfg", content);
    EXPECT_EQ(Load(kSamsungReply), 1);
    const SegmentAddresses addresses = SegmentAddressTable.Snapshot();
    EXPECT_EQ(addresses[1].dwLoadAddr, 0x1234u);
    // The 4000-digit number is dropped as a whole and not cut to 32 bits, so the entry keeps its
    // initial address.
    EXPECT_EQ(addresses[7].dwLoadAddr, 0x03E80000u);
    EXPECT_EQ(addresses[8].dwLoadAddr, 0x00100000u);
}

}  // namespace
