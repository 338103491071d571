#pragma once
// The Linux helpers that the Windows tests talk to (ptyhost, screenhost.py) listen on loopback
// TCP and write their port into a file that the tests' environment names.

#include <winsock2.h>

#include <cstddef>
#include <string>

namespace wine_tests {

// Starts Winsock, once. Its first start loads DLLs, which under Wine can hang a SetupAPI
// search running at the same time: call it before such threads start.
bool StartWinsock();

// A connection to the helper whose port file the environment variable `portFileVariable`
// names; INVALID_SOCKET, with a test failure that names `helper`, when it cannot be reached.
SOCKET ConnectToHelper(const char* portFileVariable, const char* helper);

// The bytes up to the next '\n' (which is not kept), at most `limit` of them.
std::string ReceiveLine(SOCKET s, size_t limit);

}  // namespace wine_tests
