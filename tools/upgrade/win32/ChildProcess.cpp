// Child processes on Windows: CreateProcessW with a pipe on the child's stdout and the tool's
// own stdin and stderr. The child shares the tool's console, so a Ctrl-C reaches it too.

#include "ChildProcess.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace cli {
namespace {

using platform::win32::QuotedArgument;
using platform::win32::Widen;

// An inheritable copy of one of the tool's standard handles; null when it has none.
HANDLE InheritableCopy(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

void CloseIfOpen(HANDLE handle) {
    if (handle != nullptr) CloseHandle(handle);
}

// A child that Ctrl-C ended without a handler of its own, as a signal's end reads on POSIX.
constexpr DWORD kControlCExit = 0xC000013A;

}  // namespace

struct ChildProcess::Impl {
    HANDLE process = nullptr;
    HANDLE out = nullptr;  // the read end of the child's stdout
};

ChildProcess::ChildProcess() : m_impl(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    if (m_impl->process != nullptr) Wait();
    CloseIfOpen(m_impl->out);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string& error) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        error = "cannot make a pipe: " + platform::win32::SystemErrorText(GetLastError());
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const HANDLE input = InheritableCopy(STD_INPUT_HANDLE);
    const HANDLE errors = InheritableCopy(STD_ERROR_HANDLE);

    std::wstring commandLine = QuotedArgument(Widen(program));
    for (const std::string& arg : args) commandLine += L" " + QuotedArgument(Widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = errors;
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(Widen(program).c_str(), commandLine.data(), nullptr, nullptr,
                                   TRUE, 0, nullptr, nullptr, &startup, &started);
    const DWORD startError = GetLastError();
    for (const HANDLE handle : {writeEnd, input, errors}) CloseIfOpen(handle);
    if (!ok) {
        CloseHandle(readEnd);
        error = "cannot start " + program + ": " + platform::win32::SystemErrorText(startError);
        return false;
    }
    CloseHandle(started.hThread);
    m_impl->process = started.hProcess;
    m_impl->out = readEnd;
    return true;
}

size_t ChildProcess::ReadSome(char* buffer, size_t size) {
    DWORD read = 0;
    if (m_impl->out == nullptr || !ReadFile(m_impl->out, buffer, DWORD(size), &read, nullptr)) {
        return 0;  // ERROR_BROKEN_PIPE: every writer has closed it
    }
    return read;
}

void ChildProcess::Pass(Signal) {}

int ChildProcess::Wait() {
    if (m_impl->process == nullptr) return -1;
    const HANDLE process = m_impl->process;
    m_impl->process = nullptr;
    DWORD code = 0;
    const bool waited = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (!waited) return -1;
    if (code == kControlCExit) return 128 + 2;  // as SIGINT's end on POSIX
    return int(code);
}

}  // namespace cli
