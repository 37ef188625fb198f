#include "platform/drive_map.h"

#include "platform/ini_text.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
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

using Entries = QList<QPair<QString, QString>>;

// Per letter: the entry that counts, the last one given, how many there are.
struct Letter {
    qsizetype used = -1;
    qsizetype last = -1;
    int given = 0;
};
using Letters = std::array<Letter, 26>;

// The entries whose key is a drive letter, by letter; every other key goes
// to `problems`, named once with its last value.
Letters sortByLetter(const Entries& entries, QList<DriveMapProblem>& problems)
{
    Letters letters;
    QHash<QString, qsizetype> badKeys; // where each bad key is in `problems`
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& [key, value] = entries[i];
        const QChar k = key.size() == 1 ? key[0].toUpper() : QChar();
        if (k < u'A' || k > u'Z') {
            if (const auto seen = badKeys.constFind(key); seen != badKeys.cend()) {
                problems[*seen].value = value;
            } else {
                badKeys.insert(key, problems.size());
                problems.append({key, value, QStringLiteral("not a single drive letter")});
            }
            continue;
        }
        Letter& letter = letters[size_t(k.unicode() - u'A')];
        ++letter.given;
        letter.last = i;
        // "s" and "S" in one file: the upper-case key is the one that counts.
        if (letter.used < 0 || key[0].isUpper() || entries[letter.used].first[0].isLower())
            letter.used = i;
    }
    return letters;
}

// Maps each letter given to its folder, noting what is wrong with it.
void mapLetters(const Entries& entries, const Letters& letters, DriveMap& map)
{
    for (size_t l = 0; l < letters.size(); ++l) {
        const Letter& letter = letters[l];
        if (letter.used < 0)
            continue;
        const auto& [key, value] = entries[letter.used];
        QString folder;
        if (value.startsWith(u'/'))
            folder = QDir::cleanPath(value);
        map.folders[l] = folder;
        const QString problem = folderProblem(value, folder);
        if (!problem.isEmpty())
            map.problems.append({key, value, problem});
        if (letter.given > 1)
            map.problems.append({key, value,
                                 letter.used == letter.last
                                     ? QStringLiteral("given twice; the last one is used")
                                     : QStringLiteral("given twice; the upper-case one is used"),
                                 true});
    }
}

} // namespace

DriveMap readDriveMap(const UserFolders& user)
{
    DriveMap map;
    const Entries entries = Ini::literalEntries(
        settingsFileText(user, QString::fromUtf16(kSettingsApp)), kDrivesSection);
    const Letters letters = sortByLetter(entries, map.problems);
    mapLetters(entries, letters, map);
    // In the order of their keys, as the store has always listed them.
    std::stable_sort(
        map.problems.begin(), map.problems.end(),
        [](const DriveMapProblem& a, const DriveMapProblem& b) { return a.key < b.key; });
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
