// kr9300e-image on the paths users type: Chinese folders and names, spaces, paths past
// MAX_PATH, a trailing separator, and each system's own forms. Each path either works for
// create and info or ends with one line that names it as typed; nothing is ever written under
// another name.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RefusalCases.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

ProgramResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), IMAGE_TOOL_PATH);
    return RunProgram(args);
}

std::vector<std::string> Listing(const std::string& folder) {
    std::error_code error;
    std::vector<std::string> names = platform::ListFolder(folder, error);
    EXPECT_FALSE(error) << folder << ": " << error.message();
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<PathCase> Cases(const std::string& root) {
    const std::string sep(1, platform::PathSeparator());
    const std::string chinese = root + sep + "升级 工具";
    const std::string spaces = root + sep + "image files 固件";
    std::string deep = root + sep + "深";
    while (deep.size() <= 1000) deep += sep + "很长的文件夹名称 long folder";
    std::vector<PathCase> cases = {
        {"ChineseFolderAndName", chinese, chinese + sep + "新固件.img", "新固件.img", ""},
        {"SpacesInFolderAndName", spaces, spaces + sep + "新 固件 2.img", "新 固件 2.img", ""},
        {"LongerThanMaxPath", deep, deep + sep + "新固件.img", "新固件.img", ""},
        {"TrailingSeparator", chinese, chinese + sep + "新固件.img" + sep, "",
         "cannot write " + chinese + sep + "新固件.img" + sep + ": Is a directory"},
        {"FolderWithTrailingSeparator", chinese, chinese + sep, "",
         "cannot write " + chinese + sep + ": Is a directory"},
        {"MissingFolder", chinese, chinese + sep + "没有" + sep + "新固件.img", "",
         "cannot write " + chinese + sep + "没有" + sep + "新固件.img: No such file or directory"},
    };
    for (const PathCase& c : SystemPathCases(root)) cases.push_back(c);
    return cases;
}

TEST(ImagePaths, EachPathWorksOrIsNamedAsTyped) {
    const TempDir dir;
    for (const PathCase& c : Cases(dir.Path())) {
        SCOPED_TRACE(c.name + ": " + c.image);
        std::error_code error;
        ASSERT_TRUE(platform::RemoveTree(c.folder, error)) << error.message();
        ASSERT_TRUE(platform::MakeFolders(c.folder, error)) << error.message();
        const ProgramResult create = Tool({"create", "-o", c.image, "--segment", "4=" + c.image});
        const ProgramResult info = Tool({"info", c.image});
        if (c.says.empty()) {
            // The image is its own segment's source: create reads the path before it writes it.
            EXPECT_EQ(create.exitCode, 1) << create.err;
            EXPECT_TRUE(Contains(create.err, "segment 4: cannot open " + c.image)) << create.err;
            const ProgramResult made = Tool({"create", "-o", c.image, "--kind", "3"});
            EXPECT_EQ(made.exitCode, 0) << made.err;
            EXPECT_EQ(made.out.rfind("wrote " + c.image + ": ", 0), 0u) << made.out;
            EXPECT_EQ(Listing(c.folder), std::vector<std::string>{c.leaf});
            const ProgramResult checked = Tool({"info", c.image});
            EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
            EXPECT_TRUE(Contains(checked.out, c.image)) << checked.out;
            EXPECT_TRUE(Contains(checked.out, "kind: 3\n")) << checked.out;
            EXPECT_TRUE(Contains(checked.out, "validation: accepted\n")) << checked.out;
            EXPECT_EQ(checked.err, "");
        } else {
            const ProgramResult made = Tool({"create", "-o", c.image});
            EXPECT_EQ(made.exitCode, 1) << made.out;
            EXPECT_EQ(made.out, "");
            EXPECT_TRUE(Contains(made.err, "kr9300e-image create: " + c.says)) << made.err;
            EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
            EXPECT_EQ(Listing(c.folder), std::vector<std::string>{});
            EXPECT_EQ(info.exitCode, 1) << info.out << info.err;
            EXPECT_TRUE(Contains(info.out + info.err, c.image)) << info.out << info.err;
        }
    }
}

}  // namespace
