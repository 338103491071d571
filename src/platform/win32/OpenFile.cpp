/*
 * Opens a file through the wide-character runtime call, so a UTF-8 path works whatever the ANSI
 * code page.
 */
#include <stdio.h>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace platform {

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(win32::Widen(path).c_str(), win32::Widen(mode).c_str());
}

}  // namespace platform
