#include "PortAdvice.h"

#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace cli {
namespace {

// The installed document, found from the program's folder so that any prefix (and a tree
// moved as a whole) holds; then the sources' copy for a built tree; else where the configured
// prefix puts it.
std::string LinuxDoc() {
    std::error_code error;
#ifdef DLV_DOC_FROM_PROGRAM_DIR
    const std::filesystem::path installed =
        (std::filesystem::path(platform::ProgramDir()) / DLV_DOC_FROM_PROGRAM_DIR / "linux.md")
            .lexically_normal();
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
#endif
    if (std::filesystem::is_regular_file(DLV_SOURCE_LINUX_DOC, error)) {
        return DLV_SOURCE_LINUX_DOC;
    }
#ifdef DLV_INSTALLED_LINUX_DOC
    return DLV_INSTALLED_LINUX_DOC;
#else
    return "docs/linux.md";
#endif
}

}  // namespace

std::string NoCardPortAdvice() {
    const std::string doc = LinuxDoc();
    return "没有数据卡的端口：请插入数据卡。仍然没有时，见 " + doc + "（brltty、ModemManager）\n" +
           "no port of the KR9300E card is present: plug the card in; if it still does not show, "
           "see " +
           doc + " (brltty, ModemManager)\n";
}

std::string UnopenablePortAdvice() {
    const std::string doc = LinuxDoc();
    return "数据卡的端口打不开：见 " + doc + "（用户组、udev 规则、ModemManager）\n" +
           "a port of the card cannot be opened: see " + doc +
           " (the user's groups, the udev rule, ModemManager)\n";
}

}  // namespace cli
