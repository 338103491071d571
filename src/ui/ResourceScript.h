#pragma once
// The dialog templates as the Windows resource compiler reads them: a resource script of
// DIALOGEX statements and the string table, and the header of resource ids for the script
// that includes it. The build writes both from the templates (tools/rcgen), so the Windows
// dialogs and the Qt ones cannot disagree.

#include <string>

#include "ui/DialogTemplates.h"

namespace ui {

// One template as a DIALOGEX statement, UTF-8 (the script sets code page 65001).
std::string DialogStatement(const DialogTemplate& dialog);
// Templates 100, 102 and 129 and string 101.
std::string DialogResourceScript();
// The resource ids as the names the program's resource script uses (IDR_MAINFRAME, ...).
std::string ResourceHeader();

}  // namespace ui
