/*
 * Builds the icon from two PNG resources, each registered under its own pixel size.
 */
#include "qt/AppIcon.h"

QIcon LoadAppIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/DownLoad_Varro-32.png"), QSize(kIconSize, kIconSize));
    icon.addFile(QStringLiteral(":/icons/DownLoad_Varro-16.png"),
                 QSize(kSmallIconSize, kSmallIconSize));
    return icon;
}
