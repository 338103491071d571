#pragma once
// The far end of a COM port that ptyhost lends: a pty under Wine's COM port, reached through
// a TCP connection to ptyhost. Closing it is the device going away.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wine_tests {

class FarSide {
  public:
    // A fresh port, e.g. COM23; null (with a gtest failure) when ptyhost cannot be reached.
    static std::unique_ptr<FarSide> Lend();
    ~FarSide();

    const std::string& PortName() const { return m_portName; }

    bool Send(const std::vector<uint8_t>& bytes);
    // Waits until `count` bytes have come from the port, at most `limitMs`; returns what came.
    std::vector<uint8_t> Receive(size_t count, int limitMs = 10000);
    // Waits for the next bytes from the port, up to `max` of them; false once the connection
    // is gone (GoAway from another thread included).
    bool ReceiveAny(std::vector<uint8_t>& bytes, size_t max);
    // The device goes away: the pty master closes and the COM port's link goes. Safe from any
    // thread.
    void GoAway();

  private:
    FarSide(uintptr_t socket, std::string portName);
    const uintptr_t m_socket;
    std::string m_portName;
};

}  // namespace wine_tests
