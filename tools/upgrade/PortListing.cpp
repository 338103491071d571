#include "upgrade/PortListing.h"

#include "platform/Platform.h"
#include "upgrade/HumanOutput.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/PortAdvice.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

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
        port.problem = said.empty() ? Text(TextId::CannotBeOpened) : said;
    }
}

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : Printable(text);
}

// Where the port is plugged in and which USB device it is; nothing for a port off USB.
std::string UsbFieldsText(const platform::PortInfo& info) {
    if (info.usbLocation.empty()) return "";
    const std::string id = info.vendorId.empty() && info.productId.empty()
                               ? "-"
                               : OrDash(info.vendorId) + ":" + OrDash(info.productId);
    return Text(TextId::PortUsbFields,
                {Printable(info.usbLocation), id, OrDash(info.serialNumber)});
}

}  // namespace

std::vector<ListedPort> ListSerialPorts(platform::PortSystem& ports) {
    std::vector<ListedPort> listed;
    for (const platform::PortInfo& info : ports.ListPorts()) {
        ListedPort port;
        port.info = info;
        port.role = RoleOf(info.description);
        // Must run before push_back, which stores a copy: a later probe would not reach the list.
        if (port.role != PortRole::Other) Probe(ports, port);
        listed.push_back(port);
    }
    return listed;
}

const char* RoleText(PortRole role) {
    switch (role) {
        case PortRole::AtPort:
            return Text(TextId::AtPortRole);
        case PortRole::DownloadPort:
            return Text(TextId::DownloadPortRole);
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
    if (ports.empty()) return std::string(Text(TextId::NoUsbSerialPort)) + NoCardPortAdvice();
    std::string text = ports.size() == 1
                           ? Text(TextId::OneSerialPort)
                           : Text(TextId::SerialPorts, {std::to_string(ports.size())});
    bool card = false;
    bool openable = false;
    for (const ListedPort& port : ports) {
        text += "  " + Printable(port.info.name) + UsbFieldsText(port.info) + "  \"" +
                Printable(port.info.description) + "\"";
        if (port.role != PortRole::Other) {
            card = true;
            openable = openable || port.openable;
            text += std::string("  <- ") + RoleText(port.role);
            text += port.openable ? Text(TextId::CanBeOpened) : ": " + Printable(port.problem);
        }
        text += "\n";
    }
    if (!card) text += NoCardPortAdvice();
    if (card && !openable) text += UnopenablePortAdvice();
    return text;
}

std::string PortListJson(const std::vector<ListedPort>& ports, const std::string& time) {
    std::string lines;
    for (const ListedPort& port : ports) {
        nlohmann::ordered_json object = {{"event", "port"},
                                         {"time", time},
                                         {"name", port.info.name},
                                         {"description", port.info.description},
                                         {"path", port.info.devicePath},
                                         {"usbLocation", port.info.usbLocation},
                                         {"vendorId", port.info.vendorId},
                                         {"productId", port.info.productId},
                                         {"serialNumber", port.info.serialNumber},
                                         {"role", RoleName(port.role)}};
        if (port.probed) object["openable"] = port.openable;
        if (port.probed && !port.openable) object["problem"] = port.problem;
        lines += JsonLine(object) + "\n";
    }
    return lines;
}

bool CardPortUsable(const std::vector<ListedPort>& ports) {
    for (const ListedPort& port : ports) {
        // One usable port is enough, even when another port of the card failed its probe.
        if (port.role != PortRole::Other && port.openable) return true;
    }
    return false;
}

}  // namespace cli
