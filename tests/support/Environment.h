#pragma once
// Environment variables for tests that hand a value to a child process.

#include <string>

void SetTestVariable(const std::string& name, const std::string& value);
void ClearTestVariable(const std::string& name);
