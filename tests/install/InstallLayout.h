#pragma once
// Every file and link the install rules lay out, relative to the prefix: what `cmake --install`
// makes and, under /usr, what the Debian package holds.

#include <set>
#include <string>

namespace install {

inline const std::string kProgramDir = "libexec/DownLoad_Varro";
inline const std::string kDocDir = "share/doc/download-varro";
inline const std::string kMetainfo = "share/metainfo/com.tessil.DownLoad_Varro.metainfo.xml";
inline const std::string kUdevRule = "lib/udev/rules.d/70-kr9300e.rules";
inline constexpr unsigned kIconSizes[] = {16, 32, 48, 64, 128, 256};

inline std::string IconPath(unsigned size) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    return "share/icons/hicolor/" + dir + "/apps/DownLoad_Varro.png";
}

// The programs that live in kProgramDir, beside their four files, each with a link in bin.
inline constexpr const char* kLinkedPrograms[] = {"DownLoad_Varro", "kr9300e-upgrade",
                                                  "DownLoad_Varro_station"};
// The desktop entries, one per window program.
inline constexpr const char* kDesktopEntries[] = {"DownLoad_Varro", "DownLoad_Varro_station"};

inline std::set<std::string> InstalledFiles() {
    std::set<std::string> files = {
        "bin/kr9300e-image",
        "share/icons/hicolor/scalable/apps/DownLoad_Varro.svg",
        kMetainfo,
        kDocDir + "/linux.md",
        kDocDir + "/window.png",
        kDocDir + "/station-window-qt.png",
        kDocDir + "/copyright",
        kUdevRule,
    };
    for (const std::string program : kLinkedPrograms) {
        files.insert("bin/" + program);
        files.insert(kProgramDir + "/" + program);
    }
    for (const std::string entry : kDesktopEntries) {
        files.insert("share/applications/" + entry + ".desktop");
    }
    for (const unsigned size : kIconSizes) files.insert(IconPath(size));
    return files;
}

}  // namespace install
