/*
 * Looks up the image file of each known card version and gives the model's header the data folder
 * together with the versions found.
 */
#include "ui/StationFacts.h"

#include "common/CardInterface.h"
#include "image/FlashConfig.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace ui {

std::vector<std::string> ImageVersionsFound() {
    const struct {
        const char* version;
        int image;
    } kImages[] = {{card::kVersionSamsung, kPathDatafileS}, {card::kVersionHynix, kPathDatafileH}};
    std::vector<std::string> found;
    for (const auto& entry : kImages) {
        std::string path;
        GetDataFilePath(path, entry.image);
        // Only a regular file counts: a missing image, or a directory of that name, leaves its
        // version out.
        if (platform::ExamineFile(path).kind == platform::FileKind::Regular) {
            found.push_back(entry.version);
        }
    }
    return found;
}

void ShowDataFolder(StationModel& model) {
    model.SetDataFolder(platform::DataDir());
    model.SetImageVersions(ImageVersionsFound());
}

}  // namespace ui
