#include "demo/DemoLink.h"

#include <memory>

#include "platform/ForwardingSerialPort.h"

namespace demo {
namespace {

// An open port of the card with the hook in front of its writes.
class HookedPort : public platform::ForwardingSerialPort {
  public:
    HookedPort(platform::SerialPortHandle port, const DemoLink::BeforeWrite& beforeWrite)
        : ForwardingSerialPort(std::move(port)), m_beforeWrite(beforeWrite) {}

    platform::WriteResult Write(const uint8_t* data, size_t size) override {
        m_beforeWrite(size);
        return m_inner->Write(data, size);
    }

  private:
    const DemoLink::BeforeWrite& m_beforeWrite;  // the link outlives every port it opens
};

}  // namespace

DemoLink::DemoLink(platform::PortSystem& ports, BeforeWrite beforeWrite)
    : m_ports(ports), m_beforeWrite(std::move(beforeWrite)) {}

std::vector<platform::PortInfo> DemoLink::ListPorts() {
    return m_ports.ListPorts();
}

platform::SerialPortHandle DemoLink::OpenPort(const std::string& name) {
    platform::SerialPortHandle port = m_ports.OpenPort(name);
    if (!port) return port;
    return std::make_shared<HookedPort>(std::move(port), m_beforeWrite);
}

}  // namespace demo
