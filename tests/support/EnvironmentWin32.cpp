#include <stdlib.h>

#include "support/Environment.h"

// _putenv_s keeps the C runtime's copy and the process environment, which children inherit,
// in step; an empty value removes the variable.
void SetTestVariable(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

void ClearTestVariable(const std::string& name) {
    _putenv_s(name.c_str(), "");
}
