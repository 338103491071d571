/*
 * Describes the Windows system in one line: version and build, the x64 mark, and the Wine version
 * when there is one. The two ntdll functions are looked up at run time, so an absent one only
 * leaves its part out.
 */
#include "platform/SystemInfo.h"

#include <windows.h>

namespace platform {

// RtlGetVersion tells the real version; GetVersionEx answers what the manifest allows.
std::string SystemDescription() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return "Windows";
    using GetVersionFunction =
        LONG(WINAPI*)(OSVERSIONINFOW*);  // through void*: a FARPROC cast warns
    const auto getVersion = reinterpret_cast<GetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    std::string text = "Windows";
    OSVERSIONINFOW version{};
    // The call identifies the structure by this size, so it must be set first; a return of 0 is
    // success.
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion != nullptr && getVersion(&version) == 0) {
        text += " " + std::to_string(version.dwMajorVersion) + "." +
                std::to_string(version.dwMinorVersion) + " build " +
                std::to_string(version.dwBuildNumber);
    }
    SYSTEM_INFO system{};
    // The native variant reports the real processor even to a 32-bit process on 64-bit Windows.
    GetNativeSystemInfo(&system);
    if (system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64) text += " x64";
    using WineVersionFunction = const char*(CDECL*)();
    const auto wineVersion = reinterpret_cast<WineVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    // Only Wine's ntdll exports this function, so finding it is the test for Wine.
    if (wineVersion != nullptr) text += std::string(", Wine ") + wineVersion();
    return text;
}

}  // namespace platform
