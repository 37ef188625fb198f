#include "inputlist/adding.h"

#include "concurrency/ordered_calls.h"
#include "core/error_trap.h"
#include "core/path_helpers.h"
#include "inputlist/add_folder.h"
#include "inputlist/input_list.h"
#include "platform/environment.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "platform/window_services.h"
#include "store/settings_store.h"

#include <QMimeData>
#include <QUrl>

#include <iterator>
#include <optional>
#include <vector>

namespace InputList {

namespace {

using Platform::WindowServices;

const QString kApp = QString::fromUtf16(Store::kSettingsApp);
const QString kSection = QString::fromUtf16(Store::kSettingsSection);
constexpr int kSkippedAttributes = Platform::Fs::Attr::Hidden | Platform::Fs::Attr::Archive; // 34

QString badNameNotice(const QString& path)
{
    return path + QLatin1String("\r\rwas not added because it has bad characters in the filename.");
}

// The labels of the two operations' steps, as their error reports show them.
enum class DialogStep {
    SetUpDialog = 100,
    ShowDialog = 102,
    SayTooManyFiles = 104,
    AddTheFile = 108,
    AddEachFile = 110,
};
enum class FolderStep {
    AskExtension = 100,
    SaveExtension = 102,
    BrowseForFolder = 106,
    SaveFolder = 110,
    ShowBusy = 112,
    AddTreeFiles = 114,
    TestHiddenFile = 124,
    ClearBusy = 130,
};

// Whether a hidden file found in the tree is left out.
using SkipHidden = std::function<bool(const QString& path)>;

// The files of one folder of a tree's walk (`item` ends in a backslash)
// whose names match the pattern; names starting with "~" and paths that are
// not files are left out. Runs on a worker thread, so it only looks.
struct FolderFiles {
    QString item; // the folder with its trailing backslash
    std::vector<Platform::Fs::DirEntry> files;
};
FolderFiles listFolderFiles(const Platform::Environment& env, const QString& item,
                            const QString& pattern)
{
    FolderFiles r;
    if (item.size() >= AddFolder::kPathLimit)
        return r;
    r.item = item;
    for (Platform::Fs::DirEntry& file : AddFolder::ListFileEntries(env, item, pattern)) {
        if (file.name.startsWith(u'~'))
            continue;
        if (!file.knownRegularFile && !Platform::Fs::isRegularFile(env, item + file.name))
            continue;
        r.files.push_back(std::move(file));
    }
    return r;
}

// Appends the paths of one folder's files to `found`, but the hidden files
// skipHidden names. The names hold no backslash, so the folder's part of
// every path is collapsed once, and each path is made in one piece.
void appendFolderFiles(const FolderFiles& r, const SkipHidden& skipHidden,
                       std::vector<QString>& found)
{
    if (r.files.empty())
        return;
    const QString prefix = Main::CollapseBackslashes(r.item);
    for (const Platform::Fs::DirEntry& file : r.files) {
        // Only a hidden name (one starting with ".") can read exactly 34.
        if (file.name.startsWith(u'.') && skipHidden(r.item + file.name))
            continue;
        QString path;
        path.reserve(prefix.size() + file.name.size());
        path.append(prefix).append(file.name);
        found.push_back(std::move(path));
    }
}

// Every file of the folder's tree whose name matches the pattern, in walk
// order and listing order, but the hidden files skipHidden names. A drive
// root keeps its backslash, so its items start doubled (C:\\\\sub\\); the paths
// are collapsed. The files are listed once the walk is over: window events
// run during the walk, and what they change is seen as it is afterwards.
// None when `progress` asked for a stop.
std::optional<std::vector<QString>> treeFiles(const Core::RunContext& context,
                                              const QString& folder, const QString& pattern,
                                              WindowServices& services,
                                              const SkipHidden& skipHidden,
                                              const AddFolder::WalkProgress* progress)
{
    QStringList folderSet{folder + u'\\'};
    if (!AddFolder::GetSubDirectories2016(context, folderSet, true, services, progress))
        return std::nullopt;
    bool stopped = false;
    const auto stopAsked = [&] {
        if (!stopped && progress && progress->stopRequested)
            stopped = progress->stopRequested();
        return stopped;
    };
    qint64 files = 0;
    std::vector<QString> found;
    // The folders are listed concurrently (on a share each listing is a
    // round trip) and their files taken in walk order.
    Concurrency::OrderedCalls<FolderFiles>::runUntil(
        context.calls, folderSet.size(),
        [&](qsizetype i) { return listFolderFiles(context.environment, folderSet.at(i), pattern); },
        [&](qsizetype, FolderFiles& r) {
            appendFolderFiles(r, skipHidden, found);
            files += qint64(r.files.size());
            if (progress && progress->update)
                progress->update(folderSet.size(), files);
        },
        {}, stopAsked);
    if (stopped)
        return std::nullopt;
    return found;
}

} // namespace

void addFilesByDialog(const Platform::Environment& env, Model& list, WindowServices& services,
                      QWidget* owner, const QString& location)
{
    using Step = DialogStep;
    Core::ErrorTrap trap(services, location);
    WindowServices::FileDialogSettings settings;
    WindowServices::FileDialogResult result;
    trap.step(Step::SetUpDialog, [&] {
        settings.title = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
        settings.filter = QStringLiteral("All Files (*.*)|*.*|");
        settings.multiSelect = true;
    });
    trap.step(Step::ShowDialog, [&] { result = services.openFileDialog(owner, settings); });
    if (result.tooManyFiles) {
        trap.step(Step::SayTooManyFiles, [&] {
            services.messageBox(QStringLiteral("You've selected too many files to add.\r\r"
                                               "Please try adding via the \"Add All\" button."));
        });
        return;
    }
    if (result.fileName.isEmpty())
        return;
    const QStringList parts = result.fileName.split(QChar(0));
    if (parts.size() == 1) {
        const QString& path = parts.first();
        trap.step(Step::AddTheFile, [&] {
            if (AddFolder::HasBadCharacters(env, path))
                services.messageBox(badNameNotice(path));
            else
                list.append(path);
        });
        return;
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        trap.step(Step::AddEachFile, [&] {
            const QString path = Main::CollapseBackslashes(parts[0] + u'\\' + parts[i]);
            if (AddFolder::HasBadCharacters(env, path))
                services.messageBox(badNameNotice(path));
            else
                list.append(path);
        });
    }
}

void addAllInFolder(const Core::RunContext& context, Model& list, WindowServices& services,
                    QWidget* owner, const std::function<void(bool)>& setBusy,
                    const QString& location, const AddFolder::WalkProgress* progress)
{
    const Platform::UserFolders& user = context.environment.user();
    using Step = FolderStep;
    Core::ErrorTrap trap(services, location);
    QString extension;
    QString folder;
    trap.step(Step::AskExtension, [&] {
        extension = services.inputBox(
            QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                           "files, doc for all doc files, etc.)"),
            Store::GetSetting(user, kApp, kSection, QStringLiteral("Extension"),
                              QStringLiteral("txt")));
    });
    trap.step(Step::SaveExtension, [&] {
        if (!extension.isEmpty())
            Store::SaveSetting(user, kApp, kSection, QStringLiteral("Extension"), extension);
    });
    if (extension.isEmpty())
        return;
    trap.step(Step::BrowseForFolder, [&] {
        folder = AddFolder::BrowseForFolder(
            context.environment, owner, QStringLiteral("Please select folder:"),
            Store::GetSetting(user, kApp, kSection, QStringLiteral("LastFolder"), QString()),
            services);
    });
    if (folder.isEmpty())
        return;
    trap.step(Step::SaveFolder, [&] {
        Store::SaveSetting(user, kApp, kSection, QStringLiteral("LastFolder"), folder);
    });
    addFolderTree(context, folder, extension, list, services, trap, setBusy, progress);
}

void addFolderTree(const Core::RunContext& context, const QString& folder, const QString& extension,
                   Model& list, WindowServices& services, Core::ErrorTrap& trap,
                   const std::function<void(bool)>& setBusy,
                   const AddFolder::WalkProgress* progress)
{
    using Step = FolderStep;
    trap.step(Step::ShowBusy, [&] { setBusy(true); });
    trap.step(Step::AddTreeFiles, [&] {
        // A hidden file whose attributes cannot be read is reported and kept.
        const auto found = treeFiles(
            context, folder, QLatin1String("*.") + extension, services,
            [&](const QString& path) {
                return trap.test(Step::TestHiddenFile, Core::Failure::CountsAsNo, [&] {
                    return Platform::Fs::attributes(context.environment, path) ==
                           kSkippedAttributes;
                });
            },
            progress);
        if (found)
            list.append(std::move(*found));
    });
    trap.step(Step::ClearBusy, [&] { setBusy(false); });
}

bool carriesFiles(const Platform::Environment& env, const QMimeData* data)
{
    return !droppedPaths(env, data).isEmpty();
}

QStringList droppedPaths(const Platform::Environment& env, const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = Platform::fromHostPath(env, url.toLocalFile());
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void addDropped(const Core::RunContext& context, const QStringList& paths, Model& list,
                WindowServices& services, const AddFolder::WalkProgress* progress)
{
    const Platform::Environment& env = context.environment;
    // A file that vanished between drag and drop, or while the tree is
    // walked, is left out.
    const auto skipHidden = [&](const QString& path) {
        const std::optional<int> attributes = Platform::Fs::probeAttributes(env, path);
        return !attributes || *attributes == kSkippedAttributes;
    };
    // Appended together at the end, so that a stop leaves the list as it was.
    std::vector<QString> added;
    for (const QString& p : paths) {
        const std::optional<int> attributes = Platform::Fs::probeAttributes(env, p);
        if (!attributes)
            continue;
        if (!(*attributes & Platform::Fs::Attr::Directory)) {
            added.push_back(p);
            continue;
        }
        const auto found =
            treeFiles(context, p, QStringLiteral("*.*"), services, skipHidden, progress);
        if (!found)
            return;
        added.insert(added.end(), std::make_move_iterator(found->begin()),
                     std::make_move_iterator(found->end()));
    }
    list.append(std::move(added));
}

} // namespace InputList
