// Another process's view of a sysfs mirror: the real Linux port list on the tree, one line a
// port ("name@location description"), then each name given opened by the real serial
// backend: an AT port says the card's answer to the version query ("name: 2.00.00"), another
// port that it opens ("name: opens").
//   mirror-lister SYSFS_ROOT DEV_ROOT [NAME...]

#include <cstdio>
#include <string>

#include "common/CardInterface.h"
#include "platform/linux/LinuxPortSystem.h"

namespace {

constexpr uint32_t kReplyBoundMs = 5000;

// The version the card answers on `port`; a text saying what went wrong otherwise.
std::string VersionOn(platform::SerialPort& port) {
    const auto* query = reinterpret_cast<const uint8_t*>(card::kHardwareVersionQuery);
    if (port.Write(query, card::kHardwareVersionQueryLength) != platform::WriteResult::Done) {
        return "(write failed)";
    }
    std::string reply;
    while (reply.find("OK\r\n") == std::string::npos) {
        uint8_t byte = 0;
        port.StartRead(&byte, 1, kReplyBoundMs);
        if (port.WaitRead().count != 1) return "(no answer: \"" + reply + "\")";
        reply += char(byte);
    }
    const size_t colon = reply.find("^HVER:");
    if (colon == std::string::npos) return "(not a version: \"" + reply + "\")";
    return reply.substr(colon + 6, reply.find('\r', colon) - colon - 6);
}

std::string TryPort(platform::PortSystem& ports, const std::string& name) {
    bool atPort = false;
    for (const platform::PortInfo& port : ports.ListPorts()) {
        if (port.name == name) atPort = port.description.find(card::kAtPortDescription) == 0;
    }
    platform::SerialPortHandle port = ports.OpenPort(name);
    if (!port) return "(does not open)";
    const std::string said = atPort ? VersionOn(*port) : "opens";
    port->Close();
    return said;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mirror-lister SYSFS_ROOT DEV_ROOT [NAME...]\n");
        return 2;
    }
    platform::LinuxPortSystem ports(argv[1], argv[2]);
    for (const platform::PortInfo& port : ports.ListPorts()) {
        std::printf("%s@%s %s\n", port.name.c_str(), port.usbLocation.c_str(),
                    port.description.c_str());
    }
    for (int i = 3; i < argc; ++i)
        std::printf("%s: %s\n", argv[i], TryPort(ports, argv[i]).c_str());
    return 0;
}
