#include "inputlist/add_folder.h"

#include "concurrency/ordered_calls.h"
#include "core/code_page.h"
#include "core/error_trap.h"
#include "core/product.h"
#include "platform/folder_listing.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "platform/window_services.h"

#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace AddFolder {

namespace {

namespace Fs = Platform::Fs;

// Labels of the walk's steps that show the error report when they fail.
constexpr int kStepDeeperPass = 128;
constexpr int kStepCopyAttributes = 136;
constexpr int kStepCopyAppend = 138;

bool sameCharacter(QChar a, QChar b)
{
    return a == b || a.toUpper() == b.toUpper();
}

} // namespace

QString BrowseForFolder(const Platform::Environment& env, QWidget* owner, const QString& prompt,
                        const QString& startFolder, Platform::WindowServices& services)
{
    // The dialog reads the start folder up to its first NUL.
    const QString start = startFolder.left(startFolder.indexOf(QChar(0)));
    QString chosen = services.browseForFolder(owner, prompt, start);
    const qsizetype nul = chosen.indexOf(QChar(0));
    if (nul >= 0)
        chosen.truncate(nul);
    if (chosen.endsWith(u'\\') && !Platform::isDriveRoot(env, chosen))
        chosen.chop(1);
    return chosen;
}

namespace {

// What a level of the walk learned about a folder of its set, so that the
// level above need not probe it again.
enum class Known : char {
    Unknown,   // probe it
    Folder,    // a folder, seen by its listing: no second read needed
    NotFolder, // not a folder
};

// What the listing of one folder of a level found.
struct Listed {
    bool isFolder = false;
    std::optional<Platform::FsFailure> failure; // why the listing failed
    std::vector<Fs::DirEntry> folders;
};

// Lists one folder of a level; runs on a worker thread, so it only looks.
// `listedAsFolder`: the parent's listing has just seen a folder there, so the
// probe waits until the listing fails, where it tells a folder that vanished
// or was replaced by a file from one that cannot be read.
Listed listLevelFolder(const Platform::Environment& env, const QString& folder, bool listedAsFolder)
{
    Listed r;
    r.isFolder = listedAsFolder ? true : Fs::isFolder(env, folder);
    if (!r.isFolder)
        return r;
    if (folder.size() >= kPathLimit) {
        r.isFolder = Fs::isFolder(env, folder);
        return r;
    }
    try {
        r.folders = Fs::listFolder(env, folder, Fs::Listing::FoldersOnly);
    } catch (const Platform::FsError& e) {
        if (listedAsFolder)
            r.isFolder = Fs::isFolder(env, folder);
        r.failure = e.failure();
    }
    return r;
}

// What every level of one walk shares.
struct WalkContext {
    const Core::RunContext& run;
    bool recurse;
    Platform::WindowServices& services;
    // Every folder the walk has reached: a link back into the tree, or a
    // second path to a folder, is neither listed nor entered again.
    QSet<Fs::FolderId>& seen;
    const WalkProgress* progress = nullptr;
    qint64 reached = 0;
    bool stopped = false;

    void tell()
    {
        ++reached;
        if (progress && progress->update)
            progress->update(reached, 0);
    }
    // Once asked for, the stop stays.
    bool stopAsked()
    {
        if (!stopped && progress && progress->stopRequested)
            stopped = progress->stopRequested();
        return stopped;
    }
};

// One level's set of folders and what the level learned about each of them;
// `states` follows the set as items are removed and appended.
struct LevelSet {
    QStringList& folders;
    std::vector<Known>& states;
};

void walkLevel(WalkContext& walk, LevelSet level, bool listedAsFolders);

// A folder that is out of reach or gone is dropped from the set; anything
// else leaves the set as it is. True when it was dropped.
bool dropUnreachable(LevelSet level, const QString& folder, const Platform::FsFailure& failure)
{
    if (failure.number != Platform::ErrorNumber::PermissionDenied &&
        failure.number != Platform::ErrorNumber::PathNotFound)
        return false;
    const qsizetype at = level.folders.indexOf(folder);
    if (at < 0)
        return false;
    level.folders.removeAt(at);
    level.states.erase(level.states.begin() + at);
    return true;
}

// Appends to `found` the sub-folders of `folder` the walk goes into.
void appendSubFolders(WalkContext& walk, const QString& folder,
                      const std::vector<Fs::DirEntry>& entries, QStringList& found)
{
    for (const Fs::DirEntry& entry : entries) {
        walk.services.processEvents();
        if (walk.stopAsked())
            return;
        if (HasUnsafeCharacters(entry.name)) // "?" among them
            continue;
        if (entry.pseudoFileSystem) // never entered, nor its files added
            continue;
        if (entry.folder.known) {
            // One look in the set: a folder already there leaves it as it is.
            const qsizetype before = walk.seen.size();
            walk.seen.insert(entry.folder);
            if (walk.seen.size() == before)
                continue;
        }
        QString sub;
        sub.reserve(folder.size() + entry.name.size() + 1);
        sub.append(folder).append(entry.name).append(u'\\');
        found.append(std::move(sub));
        walk.tell();
    }
}

// The listing pass of a level: the sub-folders of its folders, in order.
// The pass runs over the items as they were when it started; the failure
// rule removes from the set itself. The folders are listed concurrently (on
// a share each listing is a round trip) and taken in order, so the result is
// the one-at-a-time walk's.
QStringList listLevel(WalkContext& walk, LevelSet level, bool listedAsFolders)
{
    QStringList found;
    const QStringList listed = level.folders;
    level.states.assign(size_t(listed.size()), Known::Unknown);
    qsizetype removed = 0;
    Concurrency::OrderedCalls<Listed>::runUntil(
        walk.run.calls, listed.size(),
        [&](qsizetype i) {
            return listLevelFolder(walk.run.environment, listed.at(i), listedAsFolders);
        },
        [&](qsizetype i, Listed& r) {
            const QString& folder = listed.at(i);
            level.states[size_t(i - removed)] = r.isFolder ? Known::Folder : Known::NotFolder;
            if (!r.isFolder || folder.size() >= kPathLimit)
                return;
            walk.services.processEvents();
            if (!r.failure)
                appendSubFolders(walk, folder, r.folders, found);
            else if (dropUnreachable(level, folder, *r.failure))
                ++removed;
        },
        {}, [&] { return walk.stopAsked(); });
    return found;
}

// The deeper levels: the new folders' own sub-folders go to the end of
// `found`, so the whole result stays breadth-first. What those levels learned
// about each item of `found`.
std::vector<Known> walkDeeper(WalkContext& walk, Core::ErrorTrap& trap, QStringList& found)
{
    std::vector<Known> foundStates;
    if (walk.recurse && !found.isEmpty() && !walk.stopAsked())
        trap.step(kStepDeeperPass, [&] { walkLevel(walk, {found, foundStates}, true); });
    if (foundStates.size() != size_t(found.size()))
        foundStates.assign(size_t(found.size()), Known::Unknown);
    return foundStates;
}

// The copying pass: the folders found below the level join its set. The
// paths are moved, not shared: `found` is dropped afterwards, and a copy
// would touch every path's text once more on each level above it.
void copyFound(WalkContext& walk, Core::ErrorTrap& trap, LevelSet level, QStringList& found,
               const std::vector<Known>& foundStates)
{
    for (qsizetype i = 0; i < found.size() && !walk.stopAsked(); ++i) {
        QString& folder = found[i];
        const Known known = foundStates[size_t(i)];
        if (known == Known::NotFolder ||
            (known == Known::Unknown && !Fs::isFolder(walk.run.environment, folder)))
            continue;
        walk.services.processEvents();
        // No folder here carries the system bit, so none is a protected
        // system folder: the attributes are read only for the report of a
        // folder that cannot be looked at, which is appended all the same.
        bool read = known == Known::Folder;
        if (!read)
            read = trap.step(kStepCopyAttributes,
                             [&] { Fs::attributes(walk.run.environment, folder); });
        trap.step(kStepCopyAppend, [&] {
            level.states.push_back(read ? Known::Folder : Known::Unknown);
            try {
                level.folders.append(std::move(folder));
            } catch (...) {
                level.states.pop_back();
                throw;
            }
        });
    }
}

// One level of the walk. `level.states` receives what the level learned
// about every item of its set: the starting items by the listing pass, the
// appended ones by the copying pass. `listedAsFolders`: every item of the set
// was seen as a folder by its parent's listing a moment ago.
void walkLevel(WalkContext& walk, LevelSet level, bool listedAsFolders)
{
    Core::ErrorTrap trap(walk.services, QStringLiteral("AddFolder.GetSubDirectories2016"),
                         QString::fromUtf16(Core::kWalkReportPrefix));
    QStringList found = listLevel(walk, level, listedAsFolders);
    const std::vector<Known> foundStates = walkDeeper(walk, trap, found);
    copyFound(walk, trap, level, found, foundStates);
}

} // namespace

bool GetSubDirectories2016(const Core::RunContext& context, QStringList& folderSet, bool recurse,
                           Platform::WindowServices& services, const WalkProgress* progress)
{
    const Platform::Environment& env = context.environment;
    // A starting folder on a pseudo file system is left out like one that
    // cannot be read.
    folderSet.removeIf([&](const QString& folder) { return Fs::isPseudoFileSystem(env, folder); });
    QSet<Fs::FolderId> seen;
    // A start that cannot be looked at is unknown, and listed as the walk
    // finds it.
    for (const QString& folder : std::as_const(folderSet)) {
        const Fs::FolderId id = Fs::folderId(env, folder);
        if (id.known)
            seen.insert(id);
    }
    std::vector<Known> states;
    WalkContext walk{context, recurse, services, seen, progress, folderSet.size()};
    walkLevel(walk, {folderSet, states}, false);
    return !walk.stopAsked();
}

namespace {

bool endsWithCharacters(QStringView name, QStringView tail)
{
    if (name.size() < tail.size())
        return false;
    const QStringView end = name.last(tail.size());
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (!sameCharacter(tail[i], end[i]))
            return false;
    }
    return true;
}

// The system's wildcard match of a name: case-insensitive, "*" any run of
// characters, "?" one character; "*.*" matches every name, also one without
// a dot.
bool matchesPattern(QStringView name, QStringView pattern)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // "*.txt" and its kind: one leading "*", then no wildcard. The name ends
    // in the rest, or nothing matches it.
    if (pattern.startsWith(u'*') && !pattern.mid(1).contains(u'*') &&
        !pattern.mid(1).contains(u'?'))
        return endsWithCharacters(name, pattern.mid(1));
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

} // namespace

QStringList ListFiles(const Platform::Environment& env, const QString& folder,
                      const QString& pattern)
{
    const std::vector<Fs::DirEntry> entries = ListFileEntries(env, folder, pattern);
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const Fs::DirEntry& entry : entries)
        names.append(entry.name);
    return names;
}

namespace {

// The entries of a folder listing that ListFileEntries keeps.
std::vector<Fs::DirEntry> chooseFiles(const Platform::Environment& env, const QString& folder,
                                      const QString& pattern, std::vector<Fs::DirEntry> listed)
{
    QString path; // one buffer for the paths of the files asked about
    qsizetype prefixSize = -1;
    std::vector<Fs::DirEntry> files;
    files.reserve(listed.size());
    for (Fs::DirEntry& entry : listed) {
        if (entry.isFolder || !matchesPattern(entry.name, pattern))
            continue;
        if (!entry.knownRegularFile) {
            if (prefixSize < 0) {
                path = folder;
                if (!path.endsWith(u'\\'))
                    path += u'\\';
                prefixSize = path.size();
            }
            path.truncate(prefixSize);
            path += entry.name;
            if (!Fs::isRegularFile(env, path))
                continue;
        }
        files.push_back(std::move(entry));
    }
    return files;
}

} // namespace

std::vector<Fs::DirEntry> ListFileEntries(const Platform::Environment& env, const QString& folder,
                                          const QString& pattern)
{
    QString prefix = folder;
    if (!prefix.endsWith(u'\\'))
        prefix += u'\\';
    std::vector<Fs::DirEntry> listed;
    try {
        listed = Fs::listFolder(env, prefix, Fs::Listing::FilesOnly);
    } catch (const Platform::FsError&) {
        return {};
    }
    return chooseFiles(env, folder, pattern, std::move(listed));
}

bool HasBadCharacters(const Platform::Environment& env, const QString& path)
{
    return !Fs::probeAttributes(env, path).has_value();
}

bool HasUnsafeCharacters(const QString& name)
{
    for (const QChar c : name) {
        // A character the code page has no byte for counts as itself, not
        // as the "?" it would be encoded as: such names open fine here.
        char16_t code = Core::CodePage::fromUnicode(c);
        if (code == u'?')
            code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
    }
    return false;
}

} // namespace AddFolder
