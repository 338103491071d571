#include "upgrade/PortAdvice.h"

#include <vector>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

// Where cmake/Install.cmake puts the document, relative to the program's folder and as the
// configured prefix has it; neither in a tree that is only built.
#ifdef DLV_DOC_FROM_PROGRAM_DIR
constexpr const char* kDocFromProgramDir = DLV_DOC_FROM_PROGRAM_DIR;
#else
constexpr const char* kDocFromProgramDir = nullptr;
#endif
#ifdef DLV_INSTALLED_LINUX_DOC
constexpr const char* kInstalledDoc = DLV_INSTALLED_LINUX_DOC;
#else
constexpr const char* kInstalledDoc = "docs/linux.md";
#endif

// "a/b/../c" as "a/c", so that the path shown is the one a person would type.
std::string WithoutGoingUp(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; start <= path.size(); start = slash + 1) {
        slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == ".." && !parts.empty() && parts.back() != ".." && !parts.back().empty()) {
            parts.pop_back();
        } else if (part != "." && (part != "" || parts.empty())) {
            parts.push_back(part);
        }
    }
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i > 0 ? "/" : "") + parts[i];
    return joined;
}

bool IsFile(const std::string& path) {
    return platform::ExamineFile(path).kind == platform::FileKind::Regular;
}

// The installed document, found from the program's folder so that any prefix (and a tree
// moved as a whole) holds; then the sources' copy for a built tree; else where the configured
// prefix puts it.
std::string LinuxDoc() {
    if (kDocFromProgramDir != nullptr) {
        const std::string installed =
            WithoutGoingUp(platform::ProgramDir() + "/" + kDocFromProgramDir + "/linux.md");
        if (IsFile(installed)) return installed;
    }
    if (IsFile(DLV_SOURCE_LINUX_DOC)) return DLV_SOURCE_LINUX_DOC;
    return kInstalledDoc;
}

}  // namespace

std::string NoCardPortAdvice() {
    return Text(TextId::NoCardAdviceLinux, {LinuxDoc()});
}

std::string UnopenablePortAdvice() {
    return Text(TextId::UnopenableAdviceLinux, {LinuxDoc()});
}

}  // namespace cli
