// Run from a folder of the test's choosing: prints the program's folder and the first line of
// "probe.txt" beside it, and traces one line.

#include <cstdio>
#include <string>

#include "platform/Platform.h"

int main() {
    const std::string dir = platform::ProgramDir();
    std::printf("dir=%s\n", dir.c_str());
    std::printf("app=%s\n", platform::ApplicationName().c_str());
    char line[128] = {};
    if (std::FILE* file = platform::OpenFile(dir + "\\probe.txt", "rb")) {
        if (std::fgets(line, sizeof line, file) == nullptr) line[0] = '\0';
        std::fclose(file);
    }
    std::printf("probe=%s\n", line);
    platform::Trace("跟踪 from " + dir);
    return 0;
}
