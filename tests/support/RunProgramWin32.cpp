#include <windows.h>

#include <string>

#include "platform/win32/ChildStart.h"
#include "platform/win32/WideText.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

// A Windows program's text output ends its lines with CR LF: tests compare "\n" on every
// system.
std::string WithPlainLineEnds(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", a lone CR stays,
        // and "\r\r\n" becomes "\r\n".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += char(bytes[i]);
    }
    return text;
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
    // TRUE makes the handle inheritable; without it the child could not use the handles named in
    // STARTUPINFOW.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(platform::win32::Widen(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& stdinPath) {
    TempDir scratch;
    const std::string outPath = scratch.File("out"), errPath = scratch.File("err");
    const HANDLE in =
        Inheritable(stdinPath.empty() ? "NUL" : stdinPath, GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    ProgramResult result;
    unsigned long error = 0;
    const HANDLE process = platform::win32::StartChild(args, {in, out, err}, error);
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (process == nullptr) {
        // Said where a test shows the program's errors: why it never ran.
        result.err = "RunProgram: " + args.front() + " could not start (Windows error " +
                     std::to_string(error) + ")\n";
        return result;
    }
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code)) result.exitCode = int(code);
    CloseHandle(process);
    result.out = WithPlainLineEnds(ReadFileBytes(outPath));
    result.err = WithPlainLineEnds(ReadFileBytes(errPath));
    return result;
}
