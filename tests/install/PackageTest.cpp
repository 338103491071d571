// The Debian package, built by cpack from this build into a temporary folder, read back with
// dpkg-deb: its files, its control fields and its maintainer scripts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "InstallLayout.h"
#include "UdevRules.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

// Builds the Debian package once for the suite, then examines it through dpkg-deb: the listing
// against InstallLayout.h, the control fields, and the maintainer scripts, which are unpacked and
// run against a stub udevadm, a real listening socket and a made-up sysfs. What the scripts should
// replay is worked out by applying the udev rule from the sources, so rule and scripts are held to
// each other. A null s_folder means that the packaging tools are absent, and SetUp then skips each
// test. The tests share one package file and only read it.
std::string ReadFileText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool HasProgram(const std::string& name) {
    // command -v is built into the shell, hence sh. The name enters the command line unquoted, so
    // it must be a plain word.
    return RunProgram({"sh", "-c", "command -v " + name}).exitCode == 0;
}

class PackageTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Returning before s_folder is set is the sign SetUp reads to skip.
        if (!HasProgram("dpkg-deb") || !HasProgram("dpkg-shlibdeps")) return;
        s_folder = std::make_unique<TempDir>();
        s_build =
            RunProgram({DLV_CPACK_COMMAND, "--config", DLV_CPACK_CONFIG, "-B", s_folder->Path()});
        // Only the top level is searched, as cpack also leaves its working folder there. With no
        // package found, s_package stays empty and SetUp fails.
        for (const auto& entry : fs::directory_iterator(s_folder->Path())) {
            if (entry.path().extension() == ".deb") s_package = entry.path();
        }
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override {
        if (!s_folder) GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed";
        // The build's result comes before the package's path, so a failed cpack shows its own
        // output and not merely that no .deb was found.
        ASSERT_EQ(s_build.exitCode, 0) << s_build.out << s_build.err;
        ASSERT_FALSE(s_package.empty()) << "no .deb in " << s_folder->Path();
    }

    static std::string Field(const std::string& name) {
        const ProgramResult field = RunProgram({"dpkg-deb", "-f", s_package, name});
        EXPECT_EQ(field.exitCode, 0) << field.err;
        // Cuts the newline that ends dpkg-deb's output: "utils\n" becomes "utils". Empty output is
        // returned as it is, since size() - 1 would wrap round.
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
    // linkTarget is empty for anything but a link.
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
        // Reads eight words split at blanks. A plain file's line ends after the path, so the last
        // two reads fail and leave arrow and linkTarget empty; a link's line fills them with "->"
        // and the target. Paths must therefore hold no blanks.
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
        // The first letter of the mode is the type. Folders have their owner checked but are not
        // part of the layout's list.
        if (member.mode[0] == 'd') continue;
        files.insert(member.path);
        bool program = member.path == "./usr/bin/kr9300e-image";
        bool link = false;
        for (const std::string name : install::kLinkedPrograms) {
            // Accumulates over the loop, so a match with one name is not lost when later names
            // differ.
            program = program || member.path == "./usr/" + install::kProgramDir + "/" + name;
            if (member.path == "./usr/bin/" + name) {
                link = true;
                // The target is relative to usr/bin, so one step up leads to usr/libexec.
                EXPECT_EQ(member.linkTarget, "../libexec/DownLoad_Varro/" + name);
            }
        }
        // Checked both ways: each link must be a known program's, and a known program's entry in
        // bin must be a link.
        if (member.mode[0] == 'l') {
            EXPECT_TRUE(link) << "a link that is not a program's";
        } else {
            EXPECT_FALSE(link) << "a program on the PATH that is no link";
            EXPECT_EQ(member.mode, program ? "-rwxr-xr-x" : "-rw-r--r--");
        }
    }
    std::set<std::string> expected;
    for (const std::string& file : install::InstalledFiles()) expected.insert("./usr/" + file);
    // Only the package has Debian's changelog; the udev rule lands in the system's folder.
    expected.insert("./usr/" + install::kDocDir + "/changelog.Debian.gz");
    EXPECT_EQ(files, expected);
    // Pins the literal path, since changing kUdevRule would alter the expected set and the
    // installed file together.
    EXPECT_EQ(expected.count("./usr/lib/udev/rules.d/70-kr9300e.rules"), 1u);
}

TEST_F(PackageTest, ControlFieldsNameThePackageAndItsLibraries) {
    EXPECT_EQ(Field("Package"), "download-varro");
    EXPECT_EQ(Field("Version"), DLV_PROJECT_VERSION "-1");
    const ProgramResult arch = RunProgram({"dpkg", "--print-architecture"});
    // Field() cut the newline that dpkg's own output still has, so it is put back for the
    // comparison.
    EXPECT_EQ(Field("Architecture") + "\n", arch.out);
    EXPECT_EQ(Field("Section"), "utils");
    EXPECT_EQ(Field("Priority"), "optional");
    // MatchesRegex must match the whole field: a name, then an address in angle brackets.
    EXPECT_THAT(Field("Maintainer"), MatchesRegex(".+ <.+@.+>"));
    EXPECT_THAT(Field("Description"), HasSubstr("firmware upgrade tool for the KR9300E"));
    // From dpkg-shlibdeps, with versions, and the platform plugin the window needs.
    const std::string depends = Field("Depends");
    // The open "(>= " asks for some minimum version without fixing which; the plugin package is
    // looked for by name alone.
    for (const char* library : {"libc6 (>= ", "libstdc++6 (>= ", "libqt6core6 (>= ",
                                "libqt6gui6 (>= ", "libqt6widgets6 (>= ", "qt6-qpa-plugins"}) {
        EXPECT_THAT(depends, HasSubstr(library));
    }
}

// A listening socket at `path`, as udev's control socket is to the scripts; -1 on failure.
int ListenAt(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Uses >= to leave room for the terminating zero, which the copy below includes. On Linux
    // sun_path has 108 bytes, so 107 characters is the longest path that fits.
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0) return -1;
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket, 1) != 0) {
        // Closes the descriptor on failure; on success it belongs to the caller, who must close
        // it.
        close(socket);
        return -1;
    }
    return socket;
}

// The USB interfaces in the fake sysfs: the card's two the tool uses, the card's modem, and a
// serial adapter of another maker.
const struct {
    // The interface's folder name under bus/usb/devices.
    const char* name;
    // What its interface file holds, and what the rule is tried with.
    const char* text;
} kInterfaces[] = {{"1-1:1.0", "Korvan Modem"},
                   {"1-1:1.2", "Korvan ZOKA Diagnoses Interface"},
                   {"1-1:1.3", "KR9200 USB VCOM"},
                   {"2-1:1.0", "FT232R USB UART"}};

// Whether the udev rule marks a tty below the interface with this text.
bool RuleMarksTtyBelow(const std::string& rules, const std::string& text) {
    UdevEvent event;
    // The tty comes first, then the interface and the device above it. Everything but the
    // interface's text is the same on each call, so the text alone decides the outcome.
    event.chain = {{"ttyACM0", "tty", {{"dev", "166:0"}}},
                   {"1-1:1.0", "usb", {{"bInterfaceNumber", "00"}, {"interface", text}}},
                   {"1-1", "usb", {{"idVendor", "1d6b"}, {"product", "KR9300E"}}}};
    EXPECT_EQ(ApplyUdevRules(rules, event), std::nullopt);
    // Whether the variable is set is what counts, not its value.
    return event.env.count("ID_MM_DEVICE_IGNORE") != 0;
}

// The scripts reload udev where it runs and never fail: a chroot or a container has udevadm
// but no udev to talk to, and an install must not fail there. The install replays the rule on
// the ttys of the card's interfaces that the rule marks, and on no other device.
TEST_F(PackageTest, MaintainerScriptsReloadUdevOnlyWhereItRunsAndNeverFail) {
    TempDir control;
    ASSERT_EQ(RunProgram({"dpkg-deb", "-e", s_package, control.File("DEBIAN")}).exitCode, 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(control.File("DEBIAN")))
        names.insert(entry.path().filename());
    // An exact set, so a package that gains another maintainer script fails here until the test
    // takes it into account.
    EXPECT_EQ(names, (std::set<std::string>{"control", "md5sums", "postinst", "postrm"}));

    // A udevadm that records its arguments and fails, first on the PATH.
    const std::string log = control.File("udevadm.log");
    // $* puts all arguments of a call on one line, so the log has one line per call. The exit code
    // of 1 shows whether a script lets udevadm's failure become its own.
    const std::string stub =
        control.Write("bin/udevadm", "#!/bin/sh\necho \"$*\" >> " + log + "\nexit 1\n");
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    const std::string socketPath = control.File("udev/control");
    fs::create_directories(control.File("udev"));
    const int socket = ListenAt(socketPath);
    ASSERT_GE(socket, 0) << socketPath;

    // A sysfs with the card plugged in, and one without it.
    const std::string rules =
        ReadFileText(std::string(DLV_SOURCE_DIR) + "/resource/70-kr9300e.rules");
    const std::string withCard = control.File("sys"), withoutCard = control.File("bare");
    control.Write("sys/bus/usb/devices/1-1/product", "KR9300E\n");
    // The calls expected of postinst, in the order of kInterfaces. The log is compared as text, so
    // the script must make them in that order.
    std::string replays;
    for (const auto& interface : kInterfaces) {
        const std::string folder = "/bus/usb/devices/" + std::string(interface.name);
        control.Write("sys" + folder + "/interface", std::string(interface.text) + "\n");
        if (RuleMarksTtyBelow(rules, interface.text)) {
            replays += "trigger --subsystem-match=tty --parent-match=" + withCard + folder + "\n";
        }
    }
    // Guards the derived expectation: if the rule marked nothing, replays would be empty and the
    // test would ask for no trigger at all.
    EXPECT_EQ(std::count(replays.begin(), replays.end(), '\n'), 2) << replays;
    control.Write("bare/bus/usb/devices/2-1:1.0/interface", "FT232R USB UART\n");

    const std::string reload = "control --reload\n";
    const struct {
        const char* script;
        const char* argument;
        bool udevRuns;
        bool cardPlugged;
        // The whole log the run should leave; empty means that udevadm must not be called.
        std::string calls;
    } runs[] = {{"postinst", "configure", true, true, reload + replays},
                {"postinst", "configure", true, false, reload},
                {"postinst", "configure", false, true, ""},
                {"postinst", "abort-upgrade", true, true, ""},
                {"postrm", "remove", true, true, reload},
                {"postrm", "remove", false, true, ""},
                {"postrm", "purge", true, true, ""},
                {"postrm", "upgrade", true, true, ""}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.script) + " " + run.argument +
                     (run.udevRuns ? "" : ", no udev") + (run.cardPlugged ? "" : ", no card"));
        const std::string script = control.File("DEBIAN/") + run.script;
        struct stat info {};
        ASSERT_EQ(stat(script.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
        // The stub appends, so the log of the run before must go first. Removing one that is not
        // there is no error.
        fs::remove(log);
        // The stub's folder leads the PATH, so it is found before any real udevadm. Without udev,
        // the control path names a file that was never made; the sysfs is likewise one of the two
        // made above.
        const ProgramResult result = RunProgram(
            {"env", "LC_ALL=C", "PATH=" + control.File("bin") + ":/usr/bin:/bin",
             "DLV_UDEV_CONTROL=" + (run.udevRuns ? socketPath : control.File("udev/none")),
             "DLV_SYSFS=" + (run.cardPlugged ? withCard : withoutCard), "sh", script,
             run.argument});
        // Must be 0 even in the runs where the stub was called and failed.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFileText(log), run.calls);
    }
    // Kept open until here, because the runs with udev need something listening on the path.
    close(socket);
}

TEST_F(PackageTest, LintianFindsNoError) {
    if (!HasProgram("lintian")) GTEST_SKIP() << "lintian is not installed";
    const ProgramResult lintian = RunProgram({"lintian", "--no-tag-display-limit", s_package});
    // Error tags start a line with "E: ". The pattern names the newline itself, as ^ alone would
    // match only at the start of the output. Warnings do not fail the test.
    EXPECT_THAT(lintian.out, Not(testing::ContainsRegex("(^|\n)E: "))) << lintian.out;
}

}  // namespace
