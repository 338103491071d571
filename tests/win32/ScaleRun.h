#pragma once
// Layout tests at another display scale: Wine reads the scale from the registry as a program
// starts, so the test program runs itself again, started at that scale, with only the tests
// that check the layout.

#include <windows.h>

#include <string>

namespace win32_tests {

// The display scale this run was started at: 96 unless a parent run started it at another.
UINT ExpectedDpi();
// Runs this program's tests that `filter` names at `dpi` dots per inch; test failures when
// they do not all pass, or none ran.
void ExpectPassingAtDpi(DWORD dpi, const std::string& filter);

}  // namespace win32_tests
