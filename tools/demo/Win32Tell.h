#pragma once
// How a Windows demo, a program without a console of its own, tells the person who started it
// something: on the output it was given, on the console it was started from, or else in a
// message box titled `title`.

#include <string>

namespace demo {

void Tell(const std::string& title, const std::string& text, bool isError);

// The demo itself could not start (its upgrades' own codes are 0 and 1): says why as an error
// and gives the exit code for it, 2.
int TellDemoFailed(const std::string& demoName, const std::string& why);

}  // namespace demo
