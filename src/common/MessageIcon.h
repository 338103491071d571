#pragma once
// The icon of a message box, and its name where a box is written out as text (the trace, the
// command line's output).

enum class MessageIcon { None, Warning, Stop, Information };

// "none", "warning", "stop" or "information".
const char* IconName(MessageIcon icon);
