#pragma once
// Icon resource 128, the program's icon, drawn for this tool at 32 × 32 and 16 × 16.

#include <QIcon>

inline constexpr int kIconSize = 32;  // the system's icon size (SM_CXICON, SM_CYICON)
inline constexpr int kSmallIconSize = 16;

QIcon LoadAppIcon();
