#pragma once
// Starting a child process on Windows. The child inherits its three standard handles and no
// other handle of ours: another child's pipe ends, or a file the program holds, stay here
// however they were made, so that a pipe's reader still sees its end when its writer ends.

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32 {

// The child's standard handles: each one inheritable, or null for none.
struct ChildHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// Starts args[0] (looked up on PATH when it has no folder in it) with args[1...], each quoted
// so that the child reads it back whole. The child's process handle (its thread's is closed),
// or null with the Win32 error code in `error`. `flags`: CreateProcessW's creation flags
// beside its own (CREATE_NO_WINDOW for a window program's console child).
HANDLE StartChild(const std::vector<std::string>& args, const ChildHandles& handles,
                  unsigned long& error, DWORD flags = 0);

}  // namespace platform::win32
