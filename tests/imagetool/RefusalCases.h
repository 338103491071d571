#pragma once
// The image tool's refusals that depend on the system: files only it has (pipes, devices),
// and the words its C library uses.

#include <string>
#include <vector>

#include "support/TempDir.h"

struct RefusalCase {
    std::vector<std::string> args;
    std::string says;  // a part of the one line on stderr
};

// `out` is the image path of create commands, which must never come to exist.
std::vector<RefusalCase> SystemRefusalCases(const TempDir& dir, const std::string& out);
