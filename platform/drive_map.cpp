#include "platform/drive_map.h"

#include "platform/settings_store.h"

#include <QDir>
#include <QFile>

#include <array>
#include <sys/stat.h>

namespace Platform {

namespace {

const QString kDrivesSection = QStringLiteral("Drives");

// Why a mapping names no usable folder, or "" when it does.
QString folderProblem(const QString& value, const QString& folder)
{
    if (value.isEmpty())
        return QStringLiteral("empty");
    if (folder.isEmpty())
        return QStringLiteral("not an absolute path");
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("no such folder");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    return QString();
}

void addProblem(QList<DriveMapProblem>& problems, const QString& key, const QString& value,
                const QString& reason)
{
    for (const DriveMapProblem& p : problems)
        if (p.key == key)
            return;
    problems.append({key, value, reason});
}

} // namespace

DriveMap readDriveMap(const UserFolders& user)
{
    DriveMap map;
    for (const auto& [key, value] :
         GetAllSettings(user, QString::fromUtf16(kSettingsApp), kDrivesSection)) {
        const QChar k = key.size() == 1 ? key[0].toUpper() : QChar();
        if (k < u'A' || k > u'Z') {
            addProblem(map.problems, key, value, QStringLiteral("not a single drive letter"));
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
        const QString problem = folderProblem(value, folder);
        if (!problem.isEmpty())
            addProblem(map.problems, key, value, problem);
    }
    return map;
}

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
