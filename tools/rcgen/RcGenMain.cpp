// dlv-rcgen FOLDER: writes the dialog templates as a resource script fragment
// (DownLoad_Varro_dialogs.rc) and the resource ids (resource.h) into FOLDER, for the Windows
// resource compiler.

#include <cstdio>
#include <fstream>
#include <string>

#include "ui/ResourceScript.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "dlv-rcgen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool written =
        WriteText(folder + "/DownLoad_Varro_dialogs.rc", ui::DialogResourceScript()) &&
        WriteText(folder + "/resource.h", ui::ResourceHeader());
    return written ? 0 : 1;
}
