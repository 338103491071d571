#pragma once
// What the front end needs of the process's terminal and standard streams. One file per
// operating system implements it (posix/Console.cpp, win32/Console.cpp).

#include <string>

namespace cli {

// One of the standard outputs.
class TextOutput {
  public:
    virtual ~TextOutput() = default;
    // Writes all of `text`; false when the stream has gone (a closed pipe, a terminal that was
    // hung up). Never ends the process.
    virtual bool Write(const std::string& text) = 0;
    virtual bool IsTerminal() const = 0;
    // The terminal's width in columns; 0 when unknown or not a terminal.
    virtual int Columns() const = 0;
};

TextOutput& StandardOutput();
TextOutput& StandardError();

bool InputIsTerminal();
// One line from standard input, without its line end; false at the end of the input or when
// the terminal has gone.
bool ReadInputLine(std::string& line);

// Leaves the terminal as the tool found it: on Windows the console's mode, which the tool changes
// for its progress line (nothing on POSIX). Safe to call more than once and from any thread.
void RestoreTerminal();

// The local wall-clock time as "HH:MM:SS.mmm", as the trace output stamps its lines.
std::string TimeStamp();

}  // namespace cli
