#include "upgrade/PortListing.h"

#include "common/CardInterface.h"
#include "platform/Platform.h"
#include "upgrade/HumanOutput.h"
#include "upgrade/Json.h"

namespace cli {
namespace {

constexpr char kNoCardText[] =
    "no port of the KR9300E card is present: plug the card in; if it still does not show, see "
    "docs/linux.md (brltty, ModemManager)\n";

// Opens the port and closes it again; what the platform traced meanwhile is why it failed.
void Probe(platform::PortSystem& ports, ListedPort& port) {
    std::string said;
    platform::TraceSink before = platform::SetTraceSink([&said](const std::string& line) {
        if (!said.empty()) said += "; ";
        said += line;
    });
    platform::SerialPortHandle handle = ports.OpenPort(port.info.name);
    platform::SetTraceSink(std::move(before));
    port.probed = true;
    port.openable = handle != nullptr;
    if (handle) {
        handle->Close();
    } else {
        port.problem = said.empty() ? "cannot be opened" : said;
    }
}

}  // namespace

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

std::vector<ListedPort> ListSerialPorts(platform::PortSystem& ports) {
    std::vector<ListedPort> listed;
    for (const platform::PortInfo& info : ports.ListPorts()) {
        ListedPort port;
        port.info = info;
        port.role = RoleOf(info.description);
        if (port.role != PortRole::Other) Probe(ports, port);
        listed.push_back(port);
    }
    return listed;
}

const char* RoleText(PortRole role) {
    switch (role) {
        case PortRole::AtPort:
            return "the card's AT port (normal firmware)";
        case PortRole::DownloadPort:
            return "the card's download port (download mode)";
        case PortRole::Other:
            break;
    }
    return "";
}

const char* RoleName(PortRole role) {
    switch (role) {
        case PortRole::AtPort:
            return "at";
        case PortRole::DownloadPort:
            return "download";
        case PortRole::Other:
            break;
    }
    return "other";
}

std::string PortListText(const std::vector<ListedPort>& ports) {
    if (ports.empty())
        return "no serial port with a USB parent is present\n" + std::string(kNoCardText);
    std::string text =
        std::to_string(ports.size()) + " serial port" + (ports.size() == 1 ? "" : "s") + ":\n";
    bool card = false;
    for (const ListedPort& port : ports) {
        text += "  " + Printable(port.info.name) + "  \"" + Printable(port.info.description) + "\"";
        if (port.role != PortRole::Other) {
            card = true;
            text += std::string("  <- ") + RoleText(port.role);
            text += port.openable ? ", can be opened" : ": " + Printable(port.problem);
        }
        text += "\n";
    }
    if (!card) text += kNoCardText;
    return text;
}

std::string PortListJson(const std::vector<ListedPort>& ports, const std::string& time) {
    std::string lines;
    for (const ListedPort& port : ports) {
        JsonObject object;
        object.Text("event", "port")
            .Text("time", time)
            .Text("name", port.info.name)
            .Text("description", port.info.description)
            .Text("path", port.info.devicePath)
            .Text("role", RoleName(port.role));
        if (port.probed) object.Flag("openable", port.openable);
        if (port.probed && !port.openable) object.Text("problem", port.problem);
        lines += object.Line() + "\n";
    }
    return lines;
}

bool CardPortUsable(const std::vector<ListedPort>& ports) {
    for (const ListedPort& port : ports) {
        if (port.role != PortRole::Other && port.openable) return true;
    }
    return false;
}

}  // namespace cli
