// Compiled only by scripts/check-windows-syntax.sh, with the Windows cross compiler:
// <windows.h> first, then every shared header, which the script lists in the file that
// DLV_SHARED_HEADERS names. A name of ours that meets one of its macros (WM_USER, IDOK,
// SetWindowText, ...) breaks this file or, where the macro would rename it quietly, the
// script's name check.
#include <windows.h>

#include DLV_SHARED_HEADERS
