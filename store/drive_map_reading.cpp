#include "store/drive_map_reading.h"

#include "store/ini_text.h"
#include "store/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <utility>

namespace Store {

namespace {

const QString kDrivesSection = QStringLiteral("Drives");

// Why a mapping names no usable folder, or "" when it does.
QString folderProblem(const QString& value, const QString& folder)
{
    if (value.isEmpty())
        return QStringLiteral("empty");
    if (folder.isEmpty())
        return QStringLiteral("not an absolute path");
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("no such folder");
    if (!info.isDir())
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
Letters sortByLetter(const Entries& entries, QList<Platform::DriveMapProblem>& problems)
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
void mapLetters(const Entries& entries, const Letters& letters, Platform::DriveMap& map)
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

Platform::DriveMap readDriveMap(const Platform::UserFolders& user)
{
    Platform::DriveMap map;
    const Entries entries = Ini::literalEntries(
        settingsFileText(user, QString::fromUtf16(kSettingsApp)), kDrivesSection);
    const Letters letters = sortByLetter(entries, map.problems);
    mapLetters(entries, letters, map);
    // In the order of their keys, as the store has always listed them.
    std::stable_sort(map.problems.begin(), map.problems.end(),
                     [](const Platform::DriveMapProblem& a, const Platform::DriveMapProblem& b) {
                         return a.key < b.key;
                     });
    return map;
}

Platform::Environment readEnvironment(Platform::UserFolders user,
                                      std::optional<QString> currentFolder)
{
    Platform::DriveMap drives = readDriveMap(user);
    return Platform::Environment(std::move(user), std::move(currentFolder), std::move(drives));
}

Platform::Environment environmentOfProcess()
{
    return readEnvironment(Platform::UserFolders::fromProcess(),
                           Platform::Environment::currentFolderOfProcess());
}

} // namespace Store
