// How a UTF-8 path reaches the W file functions: as it is up to MAX_PATH, in the \\?\ form
// past it (under Wine the plain form goes further too, so the form itself is checked here),
// and never as another name.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/SystemPath.h"
#include "platform/win32/WideText.h"

namespace {

using platform::win32::Widen;

// Adds folders until the path passes 300 UTF-16 units, beyond MAX_PATH (260), while each name
// stays far below the limit of 255 for one component. A round adds 14 units, so "C:\\" grows from
// 3 to 311 in 22 rounds, and the file name makes it 318.
std::string Deep(const std::string& start, const std::string& sep) {
    std::string path = start;
    while (Widen(path).size() <= 300) path += "很长的文件夹名称 long" + sep;
    return path + "新固件.img";
}

struct PathForm {
    const char* name;
    std::string typed;
    std::wstring expected;
};

TEST(SystemPath, PlainUpToMaxPathAndTheLongFormPastIt) {
    const std::string deep = Deep("C:\\", "\\");
    const std::string share = Deep("\\\\server\\共享 文件夹\\", "\\");
    const PathForm cases[] = {
        {"Short", "C:\\升级 工具\\新固件.img", L"C:\\升级 工具\\新固件.img"},
        {"ShortWithSlashes", "C:/升级 工具/新固件.img", L"C:/升级 工具/新固件.img"},
        {"ShortShare", "\\\\server\\share\\新固件.img", L"\\\\server\\share\\新固件.img"},
        {"Long", deep, L"\\\\?\\" + Widen(deep)},
        {"LongWithSlashes", Deep("C:/", "/"), L"\\\\?\\" + Widen(deep)},
        {"LongWithDotDot", "C:\\上\\..\\" + deep.substr(3), L"\\\\?\\" + Widen(deep)},
        {"LongShare", share, L"\\\\?\\UNC\\" + Widen(share.substr(2))},
        {"LongTypedInLongForm", "\\\\?\\" + deep, L"\\\\?\\" + Widen(deep)},
    };
    for (const PathForm& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring wide;
        std::error_code error;
        ASSERT_TRUE(platform::win32::SystemPath(c.typed, wide, error)) << error.message();
        EXPECT_TRUE(wide == c.expected) << platform::win32::Narrow(wide);
    }
}

TEST(SystemPath, ALongRelativePathBecomesAFullOne) {
    const std::string relative = Deep("", "\\");
    std::wstring wide;
    std::error_code error;
    ASSERT_TRUE(platform::win32::SystemPath(relative, wide, error)) << error.message();
    // The prefix fills positions 0 to 3 and the drive letter 4, so ":\\" is found at 5. This needs
    // a current directory on a drive, not on a share.
    EXPECT_EQ(wide.rfind(L"\\\\?\\", 0), 0u) << platform::win32::Narrow(wide);
    EXPECT_EQ(wide.find(L":\\"), 5u) << platform::win32::Narrow(wide);
    EXPECT_TRUE(wide.ends_with(L"\\" + Widen(relative))) << platform::win32::Narrow(wide);
}

// The length 13 keeps the null and ".exe" in the string; without it the literal would end at
// "C:\\a.img", a valid name. "CutUtf8" starts a three-byte character and lacks its last byte.
TEST(SystemPath, RefusesWhatWouldReachTheSystemAsAnotherName) {
    const struct {
        const char* name;
        std::string typed;
        std::errc says;
    } cases[] = {
        {"NotUtf8", "C:\\\xFF\xFE.img", std::errc::illegal_byte_sequence},
        {"CutUtf8", "C:\\\xE6\x96.img", std::errc::illegal_byte_sequence},
        {"Nul", std::string("C:\\a.img\0.exe", 13), std::errc::invalid_argument},
        {"Empty", "", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring wide;
        std::error_code error;
        EXPECT_FALSE(platform::win32::SystemPath(c.typed, wide, error));
        EXPECT_EQ(error, std::make_error_code(c.says)) << error.message();
    }
}

}  // namespace
