#include "inputlist/add_folder.h"

#include "core/error_trap.h"
#include "core/path_helpers.h"
#include "core/product.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/window_services.h"

#include <QSet>

#include <utility>
#include <vector>

namespace AddFolder {

QString BrowseStartFolder;

namespace {

namespace Fs = Platform::Fs;

// The system's path limit.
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

namespace {

// What a level of the walk learned about a folder of its set, so that the
// level above need not probe it again.
enum class Known : char {
    Unknown,   // probe it
    Folder,    // a folder whose attributes cannot make it protected
    NotFolder, // not a folder
};

// One level of the walk. `states` receives what the level learned about
// every item of folderSet: the starting items by the listing pass, the
// appended ones by the copying pass.
// `seen` holds every folder the walk has reached: a link back into the tree,
// or a second path to a folder, is neither listed nor entered again.
void walkLevel(QStringList& folderSet, bool recurse, Platform::WindowServices& services,
               std::vector<Known>& states, FolderFiles* files, QSet<Fs::FolderId>& seen)
{
    Core::ErrorTrap trap(services, QStringLiteral("AddFolder.GetSubDirectories2016"),
                         QString::fromUtf16(Product::kWalkReportPrefix));
    QStringList found;

    // Listing. The pass runs over the items as they were when it started;
    // the failure rule removes from the set itself. `states` follows the set.
    const QStringList listed = folderSet;
    states.assign(size_t(listed.size()), Known::Unknown);
    qsizetype removed = 0;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QString& folder = listed.at(i);
        const bool isFolder = Main::IsFolder(folder);
        // The protected values need the system bit, which is never set here,
        // so a folder's attributes cannot keep it out of the copying pass.
        states[size_t(i - removed)] = isFolder ? Known::Folder : Known::NotFolder;
        if (!isFolder)
            continue;
        if (folder.size() >= kPathLimit)
            continue;
        services.processEvents();
        try {
            // Only the folders matter to the walk unless it keeps the files.
            std::vector<Fs::DirEntry> entries =
                Fs::listFolder(folder, files ? Fs::Listing::Everything : Fs::Listing::FoldersOnly);
            std::vector<Fs::DirEntry> folderFiles;
            for (Fs::DirEntry& entry : entries) {
                if (!entry.isFolder) {
                    if (files)
                        folderFiles.push_back(std::move(entry));
                    continue;
                }
                services.processEvents();
                if (HasUnsafeCharacters(entry.name) || entry.name.contains(u'?'))
                    continue;
                if (entry.folder.known) {
                    if (seen.contains(entry.folder))
                        continue;
                    seen.insert(entry.folder);
                }
                found.append(folder + entry.name + u'\\');
            }
            if (files)
                files->insert(folder, std::move(folderFiles));
        } catch (const Platform::FsError& e) {
            // A folder that is out of reach or gone is dropped from the
            // result; anything else leaves the set as it is.
            if (e.number() == Platform::ErrorNumber::PermissionDenied ||
                e.number() == Platform::ErrorNumber::PathNotFound) {
                const qsizetype at = folderSet.indexOf(folder);
                if (at >= 0) {
                    folderSet.removeAt(at);
                    states.erase(states.begin() + at);
                    ++removed;
                }
            }
        }
    }

    // Deeper levels: the new folders' own sub-folders go to the end of the
    // new set, so the whole result stays breadth-first.
    std::vector<Known> foundStates;
    if (recurse && !found.isEmpty())
        trap.step(kStepDeeperPass,
                  [&] { walkLevel(found, true, services, foundStates, files, seen); });
    if (foundStates.size() != size_t(found.size()))
        foundStates.assign(size_t(found.size()), Known::Unknown);

    // Copying.
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString& folder = found.at(i);
        const Known known = foundStates[size_t(i)];
        if (known == Known::NotFolder || (known == Known::Unknown && !Main::IsFolder(folder)))
            continue;
        services.processEvents();
        bool keep = true; // a failed test lets the folder through
        bool read = known == Known::Folder;
        if (!read)
            read = trap.step(kStepCopyAttributes,
                             [&] { keep = !isProtected(Fs::attributes(folder), folder); });
        if (keep) {
            trap.step(kStepCopyAppend, [&] {
                states.push_back(read ? Known::Folder : Known::Unknown);
                try {
                    folderSet.append(folder);
                } catch (...) {
                    states.pop_back();
                    throw;
                }
            });
        }
    }
}

} // namespace

void GetSubDirectories2016(QStringList& folderSet, bool recurse, Platform::WindowServices& services)
{
    GetSubDirectories2016(folderSet, recurse, services, nullptr);
}

void GetSubDirectories2016(QStringList& folderSet, bool recurse, Platform::WindowServices& services,
                           FolderFiles* files)
{
    QSet<Fs::FolderId> seen;
    for (const QString& folder : std::as_const(folderSet)) {
        try {
            const Fs::FolderId id = Fs::folderId(folder);
            if (id.known)
                seen.insert(id);
        } catch (const Platform::FsError&) {
            // A start that cannot be looked at is listed as the walk finds it.
        }
    }
    std::vector<Known> states;
    walkLevel(folderSet, recurse, services, states, files, seen);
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
    const std::vector<Fs::DirEntry> entries = ListFileEntries(folder, pattern);
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const Fs::DirEntry& entry : entries)
        names.append(entry.name);
    return names;
}

std::vector<Fs::DirEntry> ListFileEntries(const QString& folder, const QString& pattern)
{
    QString prefix = folder;
    if (!prefix.endsWith(u'\\'))
        prefix += u'\\';
    std::vector<Fs::DirEntry> listed;
    try {
        listed = Fs::listFolder(prefix, Fs::Listing::FilesOnly);
    } catch (const Platform::FsError&) {
        return {};
    }
    return ListFileEntries(folder, pattern, std::move(listed));
}

std::vector<Fs::DirEntry> ListFileEntries(const QString& folder, const QString& pattern,
                                          std::vector<Fs::DirEntry> listed)
{
    QString path = folder; // one buffer for every file's path
    if (!path.endsWith(u'\\'))
        path += u'\\';
    const qsizetype prefixSize = path.size();
    std::vector<Fs::DirEntry> files;
    for (Fs::DirEntry& entry : listed) {
        if (entry.isFolder || !MatchesPattern(entry.name, pattern))
            continue;
        if (!entry.knownRegularFile) {
            path.truncate(prefixSize);
            path += entry.name;
            if (!IsFile(path))
                continue;
        }
        files.push_back(std::move(entry));
    }
    return files;
}

bool IsFile(const QString& path)
{
    return Fs::isRegularFile(path);
}

bool HasBadCharacters(const QString& path)
{
    return !Fs::probeAttributes(path).has_value();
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
