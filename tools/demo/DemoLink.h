#pragma once
// The link between the tool and the simulated card as the demo runs it: the card's own ports,
// with a hook before every write the tool makes on them, so that the demo can pull the card
// out at an exact point of the protocol rather than at a moment that races the tool.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/PortSystem.h"

namespace demo {

class DemoLink : public platform::PortSystem {
  public:
    // Runs on the tool's thread before each write, with the write's size.
    using BeforeWrite = std::function<void(size_t size)>;

    DemoLink(platform::PortSystem& ports, BeforeWrite beforeWrite);

    std::vector<platform::PortInfo> ListPorts() override;
    platform::SerialPortHandle OpenPort(const std::string& name) override;

  private:
    platform::PortSystem& m_ports;
    BeforeWrite m_beforeWrite;
};

}  // namespace demo
