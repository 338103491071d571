#include "RefusalCases.h"

// Windows opens no folder as a file, and says so as a permission.
std::vector<RefusalCase> SystemRefusalCases(const TempDir& dir, const std::string&) {
    return {
        {{"create", "-o", dir.Path()}, "cannot write " + dir.Path() + ": Permission denied"},
    };
}

// The forms of a Windows path: \\?\ typed by the user, forward slashes, a share.
std::vector<PathCase> SystemPathCases(const std::string& root) {
    std::string deep = root;
    while (deep.size() <= 700) deep += "\\很长的文件夹名称 long folder";
    std::string slashes = deep;
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    const std::string share = "\\\\nosuchserver\\共享 文件夹\\新固件.img";
    return {
        {"LongFormTyped", root, "\\\\?\\" + root + "\\新固件.img", "新固件.img", ""},
        {"ForwardSlashes", root, root + "/新固件.img", "新固件.img", ""},
        {"LongWithForwardSlashes", deep, slashes + "/新固件.img", "新固件.img", ""},
        {"ShareThatIsNotThere", root, share, "", "cannot write " + share + ": "},
    };
}
