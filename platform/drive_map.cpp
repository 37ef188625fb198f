/*
 * Looks up the drive table: a letter A-Z indexes `folders` from A at 0, and problem keys come out
 * in their order.
 */
#include "platform/drive_map.h"

namespace Platform {

std::optional<QString> DriveMap::mappedFolder(char16_t letter) const
{
    if (letter < u'A' || letter > u'Z')
        return std::nullopt;
    return folders[size_t(letter - u'A')];
}

QStringList DriveMap::problemKeys() const
{
    QStringList keys;
    for (const DriveMapProblem& p : problems)
        keys.append(p.key);
    return keys;
}

} // namespace Platform
