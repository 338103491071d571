#pragma once
// --list: the present serial ports, which of them are the card's, and for the card's ports
// whether they can be opened, with the platform's own words on why not and what to do.

#include <string>
#include <vector>

#include "platform/PortSystem.h"
#include "station/PortRole.h"

namespace cli {

using station::CardPresent;
using station::PortRole;
using station::RoleOf;

struct ListedPort {
    platform::PortInfo info;
    PortRole role = PortRole::Other;
    bool probed = false;    // only the card's ports are opened, and closed again at once
    bool openable = false;  // when probed
    std::string problem;    // when probed and not openable: the reason and what to do
};

// Lists the ports of `ports` and opens each of the card's ports once. Other ports are not
// opened: opening a port can reset the device behind it.
std::vector<ListedPort> ListSerialPorts(platform::PortSystem& ports);

// "the card's AT port (normal firmware)" and so on; empty for PortRole::Other.
const char* RoleText(PortRole role);
const char* RoleName(PortRole role);  // "at", "download", "other"

// The list for people: a line a port, the card's marked, then a word when none is the card's.
std::string PortListText(const std::vector<ListedPort>& ports);
// One JSON "port" object a line.
std::string PortListJson(const std::vector<ListedPort>& ports, const std::string& time);

// Whether a port of the card is present and can be opened: --list's exit code 0.
bool CardPortUsable(const std::vector<ListedPort>& ports);

}  // namespace cli
