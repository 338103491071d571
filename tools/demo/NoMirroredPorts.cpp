// No sysfs tree to list on this system: the demos run their own card.
#include "demo/MirroredPorts.h"

namespace demo {

bool InstallMirroredPorts() {
    return false;
}

}  // namespace demo
