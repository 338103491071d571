#pragma once
// Runs another program (no shell) and collects its exit code and output, for tests that check
// a built tool or compare with an outside oracle.

#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1: could not be started (`err` says why) or did not exit normally
    std::string out;
    std::string err;
};

// `args[0]` is looked up on PATH when it has no folder in it. `stdinPath` empty: no input.
// Lines end in "\n" in `out` and `err` on every system (CR LF from a Windows program too).
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& stdinPath = "");
