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
