#pragma once
// A child process of the tool whose standard output the tool reads line by line; its standard
// input and error are the tool's own (posix/ChildProcess.cpp, win32/ChildProcess.cpp).

#include <memory>
#include <string>
#include <vector>

namespace cli {

class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess();  // waits for a child that was started and not waited for
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `args` (argv[1...]); false with the reason in `error`.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               std::string& error);
    // The next line of its output, without the line end; false at its end.
    bool ReadLine(std::string& line);
    // Waits until it has ended: its exit code, or 128 + the signal that ended it.
    int Wait();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace cli
