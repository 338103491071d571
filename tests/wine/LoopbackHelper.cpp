/*
 * Finds a helper's port through an environment variable, connects to it on loopback and reads its
 * text answers. ConnectToHelper starts Winsock itself, and the socket it returns is the caller's
 * to close.
 */
#include "LoopbackHelper.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <fstream>

namespace wine_tests {
namespace {

// Zero means no port: the variable is unset, the file is missing, or it doesn't begin with a
// number.
int HelperPort(const char* portFileVariable) {
    const char* file = std::getenv(portFileVariable);
    if (file == nullptr) return 0;
    std::ifstream in(file);
    int port = 0;
    in >> port;
    return port;
}

}  // namespace

bool StartWinsock() {
    // Initialised once even when threads race here; a failed start is remembered too and not tried
    // again.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET ConnectToHelper(const char* portFileVariable, const char* helper) {
    const int port = HelperPort(portFileVariable);
    if (port == 0 || !StartWinsock()) {
        ADD_FAILURE() << helper << " is not running (" << portFileVariable << ")";
        return INVALID_SOCKET;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot reach " << helper << " on port " << port;
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// A closed or failed connection also ends the line, so the result may be empty or cut short.
std::string ReceiveLine(SOCKET s, size_t limit) {
    std::string line;
    char c = 0;
    while (line.size() < limit && recv(s, &c, 1, 0) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace wine_tests
