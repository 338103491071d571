#include "options/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace tooloptions {

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value, int base) {
    // strtoul would take leading blanks and a sign (and wrap a negative number round).
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || parsed > max) return false;
    value = parsed;
    return true;
}

}  // namespace tooloptions
