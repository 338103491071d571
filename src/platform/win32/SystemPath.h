#pragma once
// A UTF-8 path as the W file functions take it.

#include <string>
#include <system_error>

namespace platform::win32 {

// `utf8` in UTF-16; past MAX_PATH in the \\?\ form (a full path, backslashes only, and
// \\?\UNC\ for a share), which the plain form cannot reach. False with EILSEQ for a path that is
// not UTF-8 and EINVAL for one that holds a NUL: either would reach the system as another name.
bool SystemPath(const std::string& utf8, std::wstring& wide, std::error_code& error);

}  // namespace platform::win32
