/*
 * Maps each message box icon to a fixed lower-case word.
 */
#include "common/MessageIcon.h"

const char* IconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return "none";
        case MessageIcon::Warning:
            return "warning";
        case MessageIcon::Stop:
            return "stop";
        case MessageIcon::Information:
            return "information";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}
