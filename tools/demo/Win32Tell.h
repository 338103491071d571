#pragma once
// How a Windows demo, a program without a console of its own, tells the person who started it
// something: on the output it was given, on the console it was started from, or else in a
// message box titled `title`.

#include <string>

namespace demo {

void Tell(const std::string& title, const std::string& text, bool isError);

}  // namespace demo
