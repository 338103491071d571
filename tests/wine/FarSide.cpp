#include "FarSide.h"

#include <winsock2.h>

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace wine_tests {
namespace {

// ptyhost writes its TCP port into this file; the tests' environment names it.
int PtyhostPort() {
    const char* file = std::getenv("DLV_PTYHOST_PORT_FILE");
    if (file == nullptr) return 0;
    std::ifstream in(file);
    int port = 0;
    in >> port;
    return port;
}

std::string ReadLine(SOCKET s) {
    std::string line;
    char c = 0;
    while (line.size() < 64 && recv(s, &c, 1, 0) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

bool FarSide::StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

std::unique_ptr<FarSide> FarSide::Lend() {
    const int port = PtyhostPort();
    if (port == 0 || !StartWinsock()) {
        ADD_FAILURE() << "ptyhost is not running (DLV_PTYHOST_PORT_FILE)";
        return nullptr;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot reach ptyhost on port " << port;
        closesocket(s);
        return nullptr;
    }
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    send(s, "any\n", 4, 0);
    const std::string answer = ReadLine(s);
    if (answer.rfind("ok ", 0) != 0) {
        ADD_FAILURE() << "ptyhost lent no port: " << answer;
        closesocket(s);
        return nullptr;
    }
    return std::unique_ptr<FarSide>(new FarSide(uintptr_t(s), answer.substr(3)));
}

FarSide::FarSide(uintptr_t socket, std::string portName)
    : m_socket(socket), m_portName(std::move(portName)) {}

FarSide::~FarSide() {
    closesocket(SOCKET(m_socket));
}

bool FarSide::Send(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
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
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        WSAPOLLFD in{SOCKET(m_socket), POLLRDNORM, 0};
        if (WSAPoll(&in, 1, int(left)) <= 0) break;
        char buffer[4096];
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
