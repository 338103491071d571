#include <gtest/gtest.h>
#include <sys/stat.h>

#include "RefusalCases.h"

// A read of /dev/zero or of the pipe would never end: the tool must refuse them unread.
std::vector<RefusalCase> SystemRefusalCases(const TempDir& dir, const std::string& out) {
    const std::string pipe = dir.File("pipe");
    EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    return {
        {{"info", "/dev/zero"}, "/dev/zero: a device, not a regular file"},
        {{"info", pipe}, pipe + ": a pipe, not a regular file"},
        {{"create", "-o", out, "--segment", "4=/dev/zero"},
         "segment 4: /dev/zero: a device, not a regular file"},
        {{"create", "-o", out, "--segment", "0=" + pipe}, "a pipe, not a regular file"},
        {{"create", "-o", dir.Path()}, "cannot write " + dir.Path() + ": Is a directory"},
    };
}

// A name is bytes on Linux: one that is not UTF-8 is the name it is. Past PATH_MAX the system
// refuses, and the message names the path.
std::vector<PathCase> SystemPathCases(const std::string& root) {
    const std::string notUtf8 = root + "/\xC3\x28 bytes \xFF";
    std::string tooLong = root;
    while (tooLong.size() <= 4096) tooLong += "/很长的文件夹名称 long folder";
    return {
        {"NameNotUtf8", root, root + "/\xFF\xFE固件.img", "\xFF\xFE固件.img", ""},
        {"FolderNotUtf8", notUtf8, notUtf8 + "/新固件.img", "新固件.img", ""},
        {"LongerThanPathMax", root, tooLong + "/新固件.img", "",
         "cannot write " + tooLong + "/新固件.img: File name too long"},
    };
}
