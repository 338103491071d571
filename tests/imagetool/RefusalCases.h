#pragma once
// The image tool's refusals that depend on the system: files only it has (pipes, devices),
// and the words its C library uses; and the paths only it has.

#include <string>
#include <vector>

#include "support/TempDir.h"

struct RefusalCase {
    std::vector<std::string> args;
    std::string says;  // a part of the one line on stderr
};

// `out` is the image path of create commands, which must never come to exist.
std::vector<RefusalCase> SystemRefusalCases(const TempDir& dir, const std::string& out);

// A path as the user types it for create -o and info. The image goes into `folder`, which the
// test makes empty first: afterwards it holds `name` alone when the path works, and nothing when
// it does not, so that nothing is written under a mangled name.
struct PathCase {
    std::string name;    // the case's
    std::string folder;  // the image's folder, in its plain form
    std::string image;   // the path as typed
    std::string leaf;    // the file name the folder shows
    std::string says;    // empty: create and info work; else part of create's one error line
};

// `root`: an empty folder of the test's, in its plain form.
std::vector<PathCase> SystemPathCases(const std::string& root);
