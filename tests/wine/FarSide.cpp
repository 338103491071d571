/*
 * Asks ptyhost for a port with one line of text over TCP, then uses that same connection as the
 * port's raw byte stream. Lend returns an object only once a port is granted, and that object owns
 * the socket until its destructor closes it. One thread may send while another receives; GoAway
 * ends both, but the object must outlive those threads.
 */
#include "FarSide.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <chrono>

#include "LoopbackHelper.h"

namespace wine_tests {

std::unique_ptr<FarSide> FarSide::Lend() {
    const SOCKET s = ConnectToHelper("DLV_PTYHOST_PORT_FILE", "ptyhost");
    if (s == INVALID_SOCKET) return nullptr;
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    send(s, "any\n", 4, 0);
    // Stops right after the newline, so port bytes that follow the answer stay in the socket for
    // the first receive.
    const std::string answer = ReceiveLine(s, 64);
    if (answer.rfind("ok ", 0) != 0) {
        ADD_FAILURE() << "ptyhost lent no port: " << answer;
        closesocket(s);
        return nullptr;
    }
    // "ok COM23" becomes "COM23".
    return std::unique_ptr<FarSide>(new FarSide(uintptr_t(s), answer.substr(3)));
}

FarSide::FarSide(uintptr_t socket, std::string portName)
    : m_socket(socket), m_portName(std::move(portName)) {}

FarSide::~FarSide() {
    closesocket(SOCKET(m_socket));
}

bool FarSide::Send(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    // One send may take only part of the bytes, so the loop goes on from the first unsent one.
    while (sent < bytes.size()) {
        const int n = send(SOCKET(m_socket), reinterpret_cast<const char*>(bytes.data() + sent),
                           int(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

std::vector<uint8_t> FarSide::Receive(size_t count, int limitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        // Recomputed each round, so the limit covers the whole call: 3000 ms into 10000, the next
        // poll waits at most 7000.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        WSAPOLLFD in{SOCKET(m_socket), POLLRDNORM, 0};
        if (WSAPoll(&in, 1, int(left)) <= 0) break;
        char buffer[4096];
        // Never reads past `count`: for 5000 bytes, a full first read of 4096 leaves at most 904
        // for the next.
        const int n =
            recv(SOCKET(m_socket), buffer, int(std::min(sizeof buffer, count - bytes.size())), 0);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

bool FarSide::ReceiveAny(std::vector<uint8_t>& bytes, size_t max) {
    bytes.resize(max);
    const int n = recv(SOCKET(m_socket), reinterpret_cast<char*>(bytes.data()), int(max), 0);
    bytes.resize(n > 0 ? size_t(n) : 0);
    return n > 0;
}

// Shut down only: a receive that another thread has under way ends, and the socket itself
// goes with the object.
void FarSide::GoAway() {
    shutdown(SOCKET(m_socket), SD_BOTH);
}

}  // namespace wine_tests
