#include "platform/SystemInfo.h"

#include <windows.h>

namespace platform {
namespace {

const char* MachineName(WORD architecture) {
    switch (architecture) {
        case PROCESSOR_ARCHITECTURE_AMD64: return "x64";
        case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
        case PROCESSOR_ARCHITECTURE_ARM64: return "arm64";
        default: return "unknown machine";
    }
}

}  // namespace

// GetVersionExW answers with the version the program's manifest names; RtlGetVersion with the
// system's own. Under Wine, ntdll also tells Wine's version.
std::string SystemDescription() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    using WineVersion = const char*(CDECL*)();
    const auto getVersion =
        ntdll ? reinterpret_cast<GetVersion>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    std::string text = "Windows";
    if (getVersion && getVersion(&version) == 0) {
        text += " " + std::to_string(version.dwMajorVersion) + "." +
                std::to_string(version.dwMinorVersion) + " build " +
                std::to_string(version.dwBuildNumber);
    }
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    text += std::string(" ") + MachineName(system.wProcessorArchitecture);
    const auto wineVersion =
        ntdll ? reinterpret_cast<WineVersion>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
              : nullptr;
    if (wineVersion) text += std::string(", Wine ") + wineVersion();
    return text;
}

}  // namespace platform
