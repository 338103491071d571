/*
 * Assembles the program's icon from two embedded PNG sizes, registering the resources first so
 * that the ":/icons" paths can be found.
 */
#include "AppIcon.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitWindowResources() {
    Q_INIT_RESOURCE(DownLoad_Varro);
}

QIcon LoadAppIcon() {
    InitWindowResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/DownLoad_Varro-32.png"), QSize(kIconSize, kIconSize));
    icon.addFile(QStringLiteral(":/icons/DownLoad_Varro-16.png"),
                 QSize(kSmallIconSize, kSmallIconSize));
    return icon;
}
