/*
 * Joins the arguments into one quoted command line, starts the program with its three standard
 * handles on files or NUL, and waits without a time limit. The output files are read back after
 * the child has ended, then their line ends are made plain.
 */
#include <windows.h>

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
    std::wstring commandLine;
    for (const std::string& arg : args) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += platform::win32::QuotedArgument(platform::win32::Widen(arg));
    }
    const HANDLE in =
        Inheritable(stdinPath.empty() ? "NUL" : stdinPath, GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ProgramResult result;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The first TRUE lets the child inherit the handles.
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The child has its own copies by now, so the parent's are closed whether or not the start
    // succeeded.
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (!started) return result;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = int(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.out = WithPlainLineEnds(ReadFileBytes(outPath));
    result.err = WithPlainLineEnds(ReadFileBytes(errPath));
    return result;
}
