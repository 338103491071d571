#pragma once
// What a station window's header tells of the data folder: the folder the cards' upgrades
// take their files from (the program's own, as the command line beside it reads it) and the
// card versions whose image is there.

#include <string>
#include <vector>

#include "ui/StationModel.h"

namespace ui {

// The hardware versions whose image is a file in the data folder, "2.00.00" first.
std::vector<std::string> ImageVersionsFound();
// The data folder and its versions to the model's header.
void ShowDataFolder(StationModel& model);

}  // namespace ui
