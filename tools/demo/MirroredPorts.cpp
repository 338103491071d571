/*
 * Connects the demos to simulated cards through a folder tree named by two environment variables.
 * StartMirroredRack starts a rack, mirrors it as such a tree, sets both variables to the tree's
 * paths and ends in InstallMirroredPorts, which also serves a process whose variables were set
 * from outside. The rack and its mirror stay in file-level pointers, so that DumpMirroredFlash can
 * still reach a card after the start has returned.
 */
#include "demo/MirroredPorts.h"

#include <cstdlib>
#include <memory>

#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPortSystem.h"

namespace demo {

bool InstallMirroredPorts() {
    const char* sysfsRoot = std::getenv(kSysfsRootVariable);
    if (!sysfsRoot || !*sysfsRoot) return false;
    const char* devRoot = std::getenv(kDevRootVariable);
    const std::string dev = devRoot && *devRoot ? devRoot : "/dev";
    // Static because SetPortSystem is given its address; it is built once, with the roots of the
    // first call that gets here.
    static platform::LinuxPortSystem ports(sysfsRoot, dev);  // for the rest of the process
    platform::SetPortSystem(&ports);
    platform::Trace(std::string("card: the ports of ") + sysfsRoot + " and " + dev);
    return true;
}

namespace {

// Left to the end of the process: its children use the cards up to then.
std::unique_ptr<cardsim::CardRack> rack;
// Declared after `rack`, so at exit it is destroyed first, while the rack it was built from still
// exists.
std::unique_ptr<cardsim::SysfsMirror> mirror;

}  // namespace

bool StartMirroredRack(const std::vector<cardsim::CardConfig>& cards, std::string& error) {
    rack = std::make_unique<cardsim::CardRack>(cardsim::Link::Pty);
    for (size_t seat = 0; seat < cards.size(); ++seat) {
        cardsim::CardConfig config = cards[seat];
        const cardsim::CardConfig place = cardsim::CardRack::Seat(int(seat));
        config.usbLocation = place.usbLocation;
        config.atPortName = place.atPortName;
        config.downloadPortName = place.downloadPortName;
        rack->Add(config);
    }
    if (!rack->Start()) {
        error = "the rack of simulated cards did not start: " + rack->LastError();
        return false;
    }
    mirror = std::make_unique<cardsim::SysfsMirror>(*rack);
    if (!mirror->Ok()) {
        error = "the rack's sysfs tree could not be made: " + mirror->Error();
        return false;
    }
    // The 1 replaces a value inherited from outside, so the children and the install below read
    // this rack's tree.
    setenv(kSysfsRootVariable, mirror->SysfsRoot().c_str(), 1);
    setenv(kDevRootVariable, mirror->DevRoot().c_str(), 1);
    return InstallMirroredPorts();
}

bool DumpMirroredFlash(int seat, const std::string& path, std::string& error) {
    if (!rack || seat < 0 || seat >= rack->Count()) {
        error = "no simulated card in seat " + std::to_string(seat);
        return false;
    }
    return rack->Card(seat).DumpFlash(path, error);
}

}  // namespace demo
