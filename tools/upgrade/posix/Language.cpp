// The user's language on POSIX: the locale's variables, as gettext reads them.

#include <cstdlib>

#include "upgrade/Texts.h"

namespace cli {

Language UserLanguage() {
    return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace cli
