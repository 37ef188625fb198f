/*
 * Builds the icon from four resource images, one per size, so Qt can pick among them.
 */
#include "shell/app_icon.h"

namespace Shell {

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {32, 48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/brimwell-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace Shell
