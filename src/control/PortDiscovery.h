#pragma once

#include <string>

// The name of a present serial port whose description contains `pattern` (exact, case-
// sensitive) and that no slot holds; the last such port in list order; empty when none.
// Sets the status line to "找到串口2:" followed by the result on every call.
std::string FindPortByDescription(const std::string& pattern);
