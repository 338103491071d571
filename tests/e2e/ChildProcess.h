#pragma once
// Runs a program as a child process with a bound: its stdout and stderr are collected as one
// text; a child that does not end by itself within the bound, or once `stopWhen` holds over
// what it has written, is killed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    bool started = false;
    bool exited = false;  // ended by itself, with exitCode
    int exitCode = -1;
    bool stopped = false;   // killed because stopWhen held
    bool timedOut = false;  // killed because the bound passed
    std::string output;     // stdout and stderr in the order written
};

struct ChildRecipe {
    std::vector<std::string> args;  // args[0] is the program's path
    // Set in the child's environment on top of the test's own ("NAME=value"); names listed
    // in `unset` are removed.
    std::vector<std::string> env;
    std::vector<std::string> unset;
    uint32_t boundMs = 60000;
    std::function<bool(const std::string& output)> stopWhen;
};

ChildResult RunChild(const ChildRecipe& recipe);

// How a result reads in a failure message: the end state and the output.
std::string Describe(const ChildResult& result);
