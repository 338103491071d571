#pragma once
// The demos can also run on simulated cards that another process keeps in a sysfs tree
// (cardsim::SysfsMirror: a test, a benchmark, a station demo), through the real Linux port
// list: DLV_SYSFS_ROOT names the tree and DLV_DEV_ROOT its folder of device links. Only the
// demos read these; the shipped programs read no environment variables.

#include <string>
#include <vector>

#include "cardsim/CardConfig.h"

namespace demo {

inline constexpr char kSysfsRootVariable[] = "DLV_SYSFS_ROOT";
inline constexpr char kDevRootVariable[] = "DLV_DEV_ROOT";

// Installs the Linux port list on the tree when DLV_SYSFS_ROOT is set, and says so in the trace
// output; whether it did (never on a system without that list).
bool InstallMirroredPorts();

// A rack of simulated cards in this process, one a seat (`cards[i]` is seat i's behaviour; its
// location and port names are the seat's), made visible to this process's children as a sysfs
// tree: the variables above set for them, and the tree's ports installed here. It lives until
// the process ends. False with the reason (always on a system without the tree).
bool StartMirroredRack(const std::vector<cardsim::CardConfig>& cards, std::string& error);

// The flash of that rack's card in seat `seat` to the file at `path`; false with the reason.
bool DumpMirroredFlash(int seat, const std::string& path, std::string& error);

}  // namespace demo
