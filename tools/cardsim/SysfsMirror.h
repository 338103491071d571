#pragma once
// A rack of simulated cards on ptys as other processes see it: a sysfs-like tree and a dev
// folder in a temporary folder of its own, kept in step with the cards' ports, so that the
// real Linux port list on them, in this process or in any other, lists each card's ports at
// its USB location and opens them (the pty slaves, with the real serial backend).
//
//   cardsim::CardRack rack(cardsim::Link::Pty);
//   for (int i = 0; i < 4; ++i) rack.Add(cardsim::CardRack::Seat(i));
//   ASSERT_TRUE(rack.Start());
//   cardsim::SysfsMirror mirror(rack);
//   ASSERT_TRUE(mirror.Ok());
//   platform::LinuxPortSystem ports(mirror.SysfsRoot(), mirror.DevRoot());
//
// Each card tells the mirror of its port changes itself (SimulatedCard::SetPortWatcher), on
// its own thread before anything else sees them: once a card's call (Plug, Unplug) returns,
// or its reboot has put up the download port, the tree says so already. A port's folders are
// built before its class link appears, and the link goes first (cardsim/SysfsTree.h), so that
// a lister polling meanwhile never meets half a port. Ports that are not on USB (decoys) are
// not in the tree, as the Linux list takes USB ttys only. Linux only.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cardsim/CardRack.h"
#include "cardsim/SysfsTree.h"

namespace cardsim {

class SysfsMirror {
  public:
    // Follows every card the rack has now, started or not; the rack must outlive the mirror.
    explicit SysfsMirror(CardRack& rack);
    // Stops following the cards and removes the folder.
    ~SysfsMirror();
    SysfsMirror(const SysfsMirror&) = delete;
    SysfsMirror& operator=(const SysfsMirror&) = delete;

    // False when the folder or a port could not be made, or a port is no device (a rack on
    // the in-process link); Error() says what.
    bool Ok() const;
    std::string Error() const;
    // What platform::LinuxPortSystem takes.
    std::string SysfsRoot() const { return m_folder + "/sys"; }
    std::string DevRoot() const { return m_folder + "/dev"; }

  private:
    // One card's ports as the tree has them.
    using Ports = std::map<std::string, platform::PortInfo>;  // by name

    void Follow(int card, const std::vector<platform::PortInfo>& ports);
    void Remove(const platform::PortInfo& port);
    void Add(const platform::PortInfo& port, int interfaceNumber);

    CardRack& m_rack;
    std::string m_folder;
    mutable std::mutex m_mutex;       // below each card's lock
    std::optional<SysfsTree> m_tree;  // once the folder is there
    std::string m_error;
    std::vector<Ports> m_cards;
};

}  // namespace cardsim
