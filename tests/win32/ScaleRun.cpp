/*
 * Runs this executable again as a child at another display scale and passes the scale in
 * DLV_EXPECTED_DPI, which the child reads through ExpectedDpi.
 */
#include "ScaleRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TopWindows.h"
#include "platform/win32/WideText.h"
#include "support/RunProgram.h"

namespace win32_tests {

UINT ExpectedDpi() {
    const char* dpi = std::getenv("DLV_EXPECTED_DPI");
    return dpi != nullptr ? UINT(std::atoi(dpi)) : 96;
}

void ExpectPassingAtDpi(DWORD dpi, const std::string& filter) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dots per inch");
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_TRUE(SetDisplayDpi(dpi));
    SetEnvironmentVariableW(L"DLV_EXPECTED_DPI", std::to_wstring(dpi).c_str());
    const ProgramResult child =
        RunProgram({platform::win32::Narrow(self), "--gtest_filter=" + filter});
    // The variable and the scale are reset before the checks, so a failing child leaves neither
    // behind.
    SetEnvironmentVariableW(L"DLV_EXPECTED_DPI", nullptr);
    SetDisplayDpi(96);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ]"), std::string::npos) << child.out;
    // A filter that matches no test still exits with 0 and prints PASSED; only this check catches
    // it.
    EXPECT_EQ(child.out.find("[  PASSED  ] 0 tests"), std::string::npos) << child.out;
}

}  // namespace win32_tests
