/*
 * Splits the process's UTF-16 command line and returns the arguments as UTF-8, without the program
 * name; if the split fails, argv is used instead.
 */
#include <windows.h>

#include <shellapi.h>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(win32::Narrow(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace platform
