// ptyhost DOSDEVICES PORTFILE: lends pty pairs to Windows tests running under Wine, as COM
// ports. It listens on 127.0.0.1 (the port number goes into PORTFILE); each connection's
// first line asks for a port, "COM7" or "any", and is answered "ok COM7" once the pty's slave
// is linked as DOSDEVICES/com7 (Wine sees a live link at once). From then on the bytes of the
// connection and of the pty master are relayed both ways. Closing the connection closes the
// master, as a device that goes away, and removes the link.
//
// The socket buffers are kept small, so that a far side that stops reading soon stops the
// writer on the Windows side, as a port that does not drain.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

std::string g_dosdevices;
std::mutex g_namesMutex;
std::set<int> g_namesInUse;  // COM numbers lent out
int g_nextNumber = 20;

// A free COM number; `wanted` when it is free, else the next one free. 0 when none is.
int TakeNumber(int wanted) {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    if (wanted > 0) return g_namesInUse.insert(wanted).second ? wanted : 0;
    for (int tries = 0; tries < 230; ++tries) {
        const int number = g_nextNumber;
        g_nextNumber = g_nextNumber >= 250 ? 20 : g_nextNumber + 1;
        if (g_namesInUse.insert(number).second) return number;
    }
    return 0;
}

void GiveBack(int number) {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    g_namesInUse.erase(number);
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
            continue;
        }
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The first line of a connection, at most 32 bytes.
std::string ReadRequest(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < 32 && ::recv(fd, &c, 1, 0) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return std::string();
}

int WantedNumber(const std::string& request) {
    if (request == "any") return 0;
    if (request.size() < 4 ||
        (request.compare(0, 3, "COM") != 0 && request.compare(0, 3, "com") != 0))
        return -1;
    int number = 0;
    for (size_t i = 3; i < request.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(request[i]))) return -1;
        number = number * 10 + (request[i] - '0');
        if (number > 256) return -1;
    }
    return number > 0 ? number : -1;
}

void Relay(int client, int master) {
    char buffer[4096];
    pollfd fds[2] = {{client, POLLIN, 0}, {master, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0 || !WriteAll(master, buffer, size_t(n))) return;
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0 && !SendAll(client, buffer, size_t(n))) return;
        } else if (fds[1].revents != 0) {
            // Nobody holds the slave but us: no reader on the Windows side now. Wait a little
            // instead of spinning on the hang-up.
            fds[1].events = 0;
            ::poll(fds, 1, 50);
            fds[1].events = POLLIN;
        }
    }
}

void Serve(int client) {
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string request = ReadRequest(client);
    const int wanted = WantedNumber(request);
    const int number = wanted < 0 ? 0 : TakeNumber(wanted);
    if (number == 0) {
        const std::string no = "no " + request + "\n";
        SendAll(client, no.data(), no.size());
        ::close(client);
        return;
    }
    int master = -1;
    int slave = -1;
    char slavePath[128] = {};
    if (::openpty(&master, &slave, slavePath, nullptr, nullptr) != 0) {
        SendAll(client, "no pty\n", 7);
        ::close(client);
        GiveBack(number);
        return;
    }
    // Raw until Wine sets the port up, so that nothing is rewritten before it does.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const std::string link = g_dosdevices + "/com" + std::to_string(number);
    ::unlink(link.c_str());
    if (::symlink(slavePath, link.c_str()) != 0) {
        SendAll(client, "no link\n", 8);
    } else {
        const std::string ok = "ok COM" + std::to_string(number) + "\n";
        if (SendAll(client, ok.data(), ok.size())) Relay(client, master);
        ::unlink(link.c_str());
    }
    // The slave is held here so that the master sees no hang-up between Windows opens.
    ::close(master);
    ::close(slave);
    ::close(client);
    GiveBack(number);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ptyhost DOSDEVICES PORTFILE\n");
        return 2;
    }
    g_dosdevices = argv[1];
    ::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Small buffers on every accepted connection (they inherit them): backpressure comes soon.
    const int small = 4096;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(listener, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("ptyhost: listen");
        return 1;
    }
    {
        const std::string temporary = std::string(argv[2]) + ".part";
        std::ofstream(temporary) << ntohs(address.sin_port) << "\n";
        std::rename(temporary.c_str(), argv[2]);
    }
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            std::perror("ptyhost: accept");
            return 1;
        }
        std::thread(Serve, client).detach();
    }
}
