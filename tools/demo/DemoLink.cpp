#include "DemoLink.h"

#include <memory>

namespace demo {
namespace {

// An open port of the card with the hook in front of its writes.
class HookedPort : public platform::SerialPort {
  public:
    HookedPort(platform::SerialPortHandle port, const DemoLink::BeforeWrite& beforeWrite)
        : m_port(std::move(port)), m_beforeWrite(beforeWrite) {}

    platform::WriteResult Write(const uint8_t* data, size_t size) override {
        m_beforeWrite(size);
        return m_port->Write(data, size);
    }
    void StartRead(uint8_t* buffer, size_t size) override { m_port->StartRead(buffer, size); }
    bool ReadPending() const override { return m_port->ReadPending(); }
    platform::ReadResult TestRead() override { return m_port->TestRead(); }
    platform::ReadResult WaitRead(uint32_t timeoutMs) override {
        return m_port->WaitRead(timeoutMs);
    }
    void Close() override { m_port->Close(); }

  private:
    platform::SerialPortHandle m_port;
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
