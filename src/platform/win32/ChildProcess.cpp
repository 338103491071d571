// Child processes on Windows: a pipe on the child's stdout and the program's own stdin and stderr,
// and no other handle of the program (another child's pipe), so that each pipe ends when its own
// child does. The child shares the program's console, so a Ctrl-C reaches it too.

#include "platform/ChildProcess.h"

#include <windows.h>

#include <mutex>

#include "platform/win32/ChildStart.h"
#include "platform/win32/WideText.h"

namespace platform {
namespace {

// An inheritable copy of one of the program's standard handles; null when it has none.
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
constexpr UINT kEndedExit = 128 + 15;  // as SIGTERM's end on POSIX

}  // namespace

struct ChildProcess::Impl {
    std::mutex mutex;          // End against Wait's close of the process handle
    HANDLE process = nullptr;  // under mutex
    bool waited = false;       // under mutex: Wait has taken the handle
    HANDLE out = nullptr;      // the read end of the child's stdout
};

ChildProcess::ChildProcess() : m_impl(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    Wait();  // -1 at once when there is none, or it was waited for
    CloseIfOpen(m_impl->out);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string& error, ChildStart how) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        error = "cannot make a pipe: " + platform::win32::SystemErrorText(GetLastError());
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const platform::win32::ChildHandles handles{InheritableCopy(STD_INPUT_HANDLE), writeEnd,
                                                InheritableCopy(STD_ERROR_HANDLE)};
    std::vector<std::string> command{program};
    command.insert(command.end(), args.begin(), args.end());
    unsigned long startError = 0;
    const HANDLE process = platform::win32::StartChild(command, handles, startError,
                                                       how.noConsole ? CREATE_NO_WINDOW : 0);
    for (const HANDLE handle : {handles.input, handles.output, handles.error}) {
        CloseIfOpen(handle);
    }
    if (process == nullptr) {
        CloseHandle(readEnd);
        error = "cannot start " + program + ": " + platform::win32::SystemErrorText(startError);
        return false;
    }
    m_impl->process = process;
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

void ChildProcess::Pass(ChildSignal) {}

void ChildProcess::End() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->process != nullptr) TerminateProcess(m_impl->process, kEndedExit);
}

int ChildProcess::Wait() {
    HANDLE process = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (m_impl->process == nullptr || m_impl->waited) return -1;
        m_impl->waited = true;
        process = m_impl->process;
    }
    DWORD code = 0;
    const bool waited = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(process, &code);
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        CloseHandle(process);
        m_impl->process = nullptr;
    }
    if (!waited) return -1;
    if (code == kControlCExit) return 128 + 2;  // as SIGINT's end on POSIX
    return int(code);
}

}  // namespace platform
