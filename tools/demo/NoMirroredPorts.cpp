// No sysfs tree to list on this system: the demos run their own card.
#include "demo/MirroredPorts.h"

namespace demo {

bool InstallMirroredPorts() {
    return false;
}

bool StartMirroredRack(const std::vector<cardsim::CardConfig>&, std::string& error) {
    error = "a rack of simulated cards needs a sysfs tree: Linux only";
    return false;
}

bool DumpMirroredFlash(int, const std::string&, std::string& error) {
    error = "no rack of simulated cards in this process";
    return false;
}

}  // namespace demo
