#include "platform/drive_map.h"

#include "platform/settings_store.h"

#include <QDir>
#include <QFile>

#include <array>
#include <sys/stat.h>

namespace Platform {

namespace {

const QString kDrivesSection = QStringLiteral("Drives");

struct DriveMap {
    std::array<std::optional<QString>, 26> folders;
    QStringList problems;
};

bool isFolderOnHost(const QString& folder)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

DriveMap readDriveMap()
{
    DriveMap map;
    for (const auto& [key, value] :
         GetAllSettings(QString::fromUtf16(kSettingsApp), kDrivesSection)) {
        const QChar k = key.size() == 1 ? key[0].toUpper() : QChar();
        if (k < u'A' || k > u'Z') {
            map.problems.append(key);
            continue;
        }
        auto& slot = map.folders[size_t(k.unicode() - u'A')];
        // "s" and "S" in one file: the upper-case key is the one that counts.
        if (slot && key[0].isLower())
            continue;
        QString folder;
        if (value.startsWith(u'/'))
            folder = QDir::cleanPath(value);
        slot = folder;
        if (folder.isEmpty() || !isFolderOnHost(folder))
            map.problems.append(key);
    }
    map.problems.removeDuplicates();
    return map;
}

DriveMap& driveMap()
{
    static DriveMap map = readDriveMap();
    return map;
}

} // namespace

std::optional<QString> mappedDriveFolder(char16_t letter)
{
    if (letter < u'A' || letter > u'Z')
        return std::nullopt;
    return driveMap().folders[size_t(letter - u'A')];
}

void reloadDriveMap()
{
    driveMap() = readDriveMap();
}

QStringList driveMapProblems()
{
    return driveMap().problems;
}

} // namespace Platform
