// The user's language on Windows: the language of the user interface.

#include <windows.h>

#include "upgrade/Texts.h"

namespace cli {

Language UserLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH ? Language::English
                                                                     : Language::Chinese;
}

}  // namespace cli
