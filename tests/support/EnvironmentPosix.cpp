/*
 * Sets and removes variables through the POSIX calls, replacing any existing value.
 */
#include <cstdlib>

#include "support/Environment.h"

void SetTestVariable(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

void ClearTestVariable(const std::string& name) {
    unsetenv(name.c_str());
}
