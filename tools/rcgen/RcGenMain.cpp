// dlv-rcgen FOLDER: writes the dialog templates as a resource script fragment
// (DownLoad_Varro_dialogs.rc) and the resource ids (resource.h) into FOLDER, for the Windows
// resource compiler.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "ui/ResourceScript.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = platform::OpenFile(path, "wb");
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) == 0 && written) return true;
    std::fprintf(stderr, "dlv-rcgen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: dlv-rcgen FOLDER\n");
        return 2;
    }
    const std::string& folder = args[0];
    const bool written =
        WriteText(folder + "/DownLoad_Varro_dialogs.rc", ui::DialogResourceScript()) &&
        WriteText(folder + "/resource.h", ui::ResourceHeader());
    return written ? 0 : 1;
}
