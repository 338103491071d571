// The program's own folder on Windows, a folder with Chinese characters in its name included:
// the path comes from GetModuleFileNameW, files beside the program open through it, and the
// trace reaches stderr when stderr is a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

TEST(ProgramFolder, ChineseFolderNameWorks) {
    TempDir temp;
    const std::string folder = temp.Path() + "\\升级工具 KR9300E";
    fs::create_directory(Utf8Path(folder));
    const std::string program = folder + "\\DownLoad_Varro.exe";
    fs::copy_file(PROGRAM_FOLDER_PROBE, Utf8Path(program));
    std::ofstream(Utf8Path(folder + "\\probe.txt")) << "sumsang.cfg beside the program\n";

    const ProgramResult run = RunProgram({program});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("dir=" + folder + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("app=DownLoad_Varro\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("probe=sumsang.cfg beside the program"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(" 跟踪 from " + folder + "\n"), std::string::npos) << run.err;
}

}  // namespace
