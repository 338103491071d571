#pragma once
// UTF-8 (every text above this layer) to and from UTF-16 (every W function of Win32).

#include <string>

namespace platform::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16, size_t length);

// One argument of a command line, quoted so that the child's C runtime (CommandLineToArgvW's
// rules) reads it back whole.
std::wstring QuotedArgument(const std::wstring& arg);

// The system's own words for a Win32 error code, without the trailing line break.
std::string SystemErrorText(unsigned long error);

}  // namespace platform::win32
