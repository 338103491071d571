#include "station/PortRole.h"

#include "common/CardInterface.h"

namespace station {

PortRole RoleOf(const std::string& description) {
    if (description.find(card::kAtPortDescription) != std::string::npos) return PortRole::AtPort;
    if (description.find(card::kDownloadPortDescription) != std::string::npos) {
        return PortRole::DownloadPort;
    }
    return PortRole::Other;
}

bool CardPresent(platform::PortSystem& ports) {
    for (const platform::PortInfo& info : ports.ListPorts()) {
        if (RoleOf(info.description) != PortRole::Other) return true;
    }
    return false;
}

}  // namespace station
