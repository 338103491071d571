#include "RefusalCases.h"

// Windows opens no folder as a file, and says so as a permission.
std::vector<RefusalCase> SystemRefusalCases(const TempDir& dir, const std::string&) {
    return {
        {{"create", "-o", dir.Path()}, "cannot write " + dir.Path() + ": Permission denied"},
    };
}
