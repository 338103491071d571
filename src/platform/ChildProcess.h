#pragma once
// A child process whose standard output the program reads line by line; its standard input
// and error are the program's own (ChildProcess.cpp, and posix/ or win32/ChildProcess.cpp).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a terminal sends to its processes.
enum class ChildSignal { Interrupt, HangUp, Terminate };

// How the child is started.
struct ChildStart {
    // Windows: the child gets no console of its own. For a window program, whose console child
    // would otherwise flash a console window; a console program's child shares its console
    // (and its Ctrl-C) instead. Nothing elsewhere.
    bool noConsole = false;
};

class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess();  // waits for a child that was started and not waited for
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `args` (argv[1...]); false with the reason in `error`.
    bool Start(const std::string& program, const std::vector<std::string>& args, std::string& error,
               ChildStart how = {});
    // The next line of its output, without the line end; false at its end.
    bool ReadLine(std::string& line);
    // Waits until it has ended: its exit code, or 128 + the signal that ended it.
    int Wait();
    // Sends it `signal` as a terminal would; only before Wait. Nothing on Windows, where the
    // console's Ctrl-C reaches every process on it.
    void Pass(ChildSignal signal);
    // Ends it now, from any thread, also where no signal reaches it (a Windows child without
    // a console): for a child that has touched nothing yet. Its exit code is 143, as after
    // SIGTERM; nothing once it has ended.
    void End();

  private:
    // Waits for more of its output into `buffer`: how many bytes came, 0 once it has ended.
    size_t ReadSome(char* buffer, size_t size);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_pending;  // output read and not yet returned as lines
    bool m_ended = false;   // its output has ended
};

}  // namespace platform
