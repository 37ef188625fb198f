#include "inputlist/add_folder.h"

#include "core/error_trap.h"
#include "core/path_helpers.h"
#include "core/product.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/window_services.h"

#include <utility>

namespace AddFolder {

QString BrowseStartFolder;

namespace {

namespace Fs = Platform::Fs;

// The system's path limit. Every level of a folder-link cycle makes the path
// longer, so the limit also ends such cycles.
constexpr qsizetype kPathLimit = 260;

// Hidden + system + directory, alone or with the reparse point: the
// system's own protected folders, which the walk leaves alone.
constexpr int kProtectedFolder = Fs::Attr::Hidden | Fs::Attr::System | Fs::Attr::Directory;
constexpr int kProtectedLink = kProtectedFolder | Fs::Attr::ReparsePoint;

// Labels of the walk's steps that show the error report when they fail.
constexpr int kStepDeeperPass = 128;
constexpr int kStepCopyAttributes = 136;
constexpr int kStepCopyAppend = 138;

// The root flag only matters for the two protected values, so the path is
// looked at again only then.
bool isProtected(int attributes, const QString& folder)
{
    return (attributes == kProtectedFolder || attributes == kProtectedLink) &&
           !Platform::isDriveRoot(folder);
}

bool sameCharacter(QChar a, QChar b)
{
    return a == b || a.toUpper() == b.toUpper();
}

} // namespace

QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& startFolder,
                        Platform::WindowServices& services)
{
    BrowseStartFolder = startFolder + QChar(0);
    // The dialog reads the start folder up to its first NUL.
    const QString start = BrowseStartFolder.left(BrowseStartFolder.indexOf(QChar(0)));
    QString chosen = services.browseForFolder(owner, prompt, start);
    const qsizetype nul = chosen.indexOf(QChar(0));
    if (nul >= 0)
        chosen.truncate(nul);
    if (chosen.endsWith(u'\\') && !Platform::isDriveRoot(chosen))
        chosen.chop(1);
    return chosen;
}

void GetSubDirectories2016(QStringList& folderSet, bool recurse, Platform::WindowServices& services)
{
    Core::ErrorTrap trap(services, QStringLiteral("AddFolder.GetSubDirectories2016"),
                         QString::fromUtf16(Product::kWalkReportPrefix));
    QStringList found;

    // Listing. The pass runs over the items as they were when it started;
    // the failure rule removes from the set itself.
    const QStringList listed = folderSet;
    for (const QString& folder : listed) {
        if (!Main::IsFolder(folder))
            continue;
        if (folder.size() >= kPathLimit)
            continue;
        services.processEvents();
        try {
            if (isProtected(Fs::attributes(folder), folder))
                continue;
            const std::vector<Fs::DirEntry> entries = Fs::listFolder(folder);
            for (const Fs::DirEntry& entry : entries) {
                if (!entry.isFolder)
                    continue;
                services.processEvents();
                if (HasUnsafeCharacters(entry.name) || entry.name.contains(u'?'))
                    continue;
                found.append(folder + entry.name + u'\\');
            }
        } catch (const Platform::FsError& e) {
            // A folder that is out of reach or gone is dropped from the
            // result; anything else leaves the set as it is.
            if (e.number() == Platform::ErrorNumber::PermissionDenied ||
                e.number() == Platform::ErrorNumber::PathNotFound)
                folderSet.removeOne(folder);
        } catch (...) {
        }
    }

    // Deeper levels: the new folders' own sub-folders go to the end of the
    // new set, so the whole result stays breadth-first.
    if (recurse && !found.isEmpty())
        trap.step(kStepDeeperPass, [&] { GetSubDirectories2016(found, true, services); });

    // Copying.
    for (const QString& folder : std::as_const(found)) {
        if (!Main::IsFolder(folder))
            continue;
        services.processEvents();
        bool keep = true; // a failed test lets the folder through
        trap.step(kStepCopyAttributes,
                  [&] { keep = !isProtected(Fs::attributes(folder), folder); });
        if (keep)
            trap.step(kStepCopyAppend, [&] { folderSet.append(folder); });
    }
}

bool MatchesPattern(QStringView name, QStringView pattern)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // Greedy match that backtracks to the last "*" only.
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || sameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QStringList ListFiles(const QString& folder, const QString& pattern)
{
    try {
        QString prefix = folder;
        if (!prefix.endsWith(u'\\'))
            prefix += u'\\';
        const std::vector<Fs::DirEntry> entries = Fs::listFolder(prefix);
        QStringList names;
        names.reserve(qsizetype(entries.size()));
        QString path = prefix; // one buffer for every file's path
        for (const Fs::DirEntry& entry : entries) {
            if (entry.isFolder || !MatchesPattern(entry.name, pattern))
                continue;
            path.truncate(prefix.size());
            path += entry.name;
            if (IsFile(path))
                names.append(entry.name);
        }
        return names;
    } catch (...) {
        return QStringList();
    }
}

bool IsFile(const QString& path)
{
    return Fs::isRegularFile(path);
}

bool HasBadCharacters(const QString& path)
{
    try {
        Fs::attributes(path);
        return false;
    } catch (...) {
        return true;
    }
}

bool HasUnsafeCharacters(const QString& name)
{
    for (const QChar c : name) {
        const unsigned char code = Platform::CodePage::fromUnicode(c);
        if (code < 32 || (code >= 127 && code <= 159) || code == '?')
            return true;
    }
    return false;
}

} // namespace AddFolder
