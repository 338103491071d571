// Tells by its exit code whether it holds the read end of its parent's pipe: argv[1] is the
// handle's value in the parent, argv[2] the word waiting in the pipe. 3: the handle is that
// pipe here (it was inherited); 0: it is not; 2: bad arguments. Peeking neither blocks nor
// takes the word, so that the parent can start one probe after another on the same pipe.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const auto value = static_cast<uintptr_t>(std::strtoull(argv[1], nullptr, 10));
    char buffer[64];
    DWORD read = 0, available = 0;
    if (!PeekNamedPipe(reinterpret_cast<HANDLE>(value), buffer, sizeof buffer, &read, &available,
                       nullptr)) {
        return 0;
    }
    return std::string(buffer, read) == argv[2] ? 3 : 0;
}
