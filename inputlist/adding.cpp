#include "inputlist/adding.h"

#include "core/error_trap.h"
#include "core/path_helpers.h"
#include "core/product.h"
#include "inputlist/add_folder.h"
#include "inputlist/input_list.h"
#include "platform/file_system.h"
#include "platform/host_paths.h"
#include "platform/settings_store.h"
#include "platform/window_services.h"

#include <QMimeData>
#include <QUrl>

#include <vector>

namespace Adding {

namespace {

using Platform::WindowServices;

const QString kApp = QString::fromUtf16(Product::kSettingsApp);
const QString kSection = QString::fromUtf16(Product::kSettingsSection);
constexpr int kSkippedAttributes = Platform::Fs::Attr::Hidden | Platform::Fs::Attr::Archive; // 34

QString badNameNotice(const QString& path)
{
    return path + QLatin1String("\r\rwas not added because it has bad characters in the filename.");
}

// Every file of the folder's tree whose name matches the pattern, in walk order and listing order;
// names starting with
// "~", paths that are not files and hidden-and-archive files are left out.
// A failure reading a file's attributes is reported at `label` and the file
// is kept. A drive root keeps its backslash, so its items start doubled
// (C:\\\\sub\\); the appended paths are collapsed.
void appendTreeFiles(const QString& folder, const QString& pattern, InputList& list,
                     WindowServices& services, Core::ErrorTrap* trap, int label)
{
    QStringList folderSet{folder + u'\\'};
    AddFolder::FolderFiles listed;
    AddFolder::GetSubDirectories2016(folderSet, true, services, &listed);
    std::vector<QString> found;
    for (const QString& item : std::as_const(folderSet)) {
        const QString g = item.left(item.size() - 1);
        // The walk listed nearly every folder already; the rest are listed now.
        const auto it = listed.find(item);
        const std::vector<Platform::Fs::DirEntry> files =
            it != listed.end() ? AddFolder::ListFileEntries(g, pattern, std::move(*it))
                               : AddFolder::ListFileEntries(g, pattern);
        for (const Platform::Fs::DirEntry& file : files) {
            const QString& name = file.name;
            if (name.startsWith(u'~'))
                continue;
            const QString path = g + u'\\' + name;
            if (!file.knownRegularFile && !AddFolder::IsFile(path))
                continue;
            // Only a hidden name (one starting with ".") can read exactly 34.
            if (!name.startsWith(u'.')) {
                found.push_back(Main::CollapseBackslashes(path));
                continue;
            }
            int attributes = 0;
            bool read = true;
            if (trap) {
                read = trap->step(label, [&] { attributes = Platform::Fs::attributes(path); });
            } else {
                try {
                    attributes = Platform::Fs::attributes(path);
                } catch (...) {
                    read = false;
                }
            }
            if (read && attributes == kSkippedAttributes)
                continue;
            if (!read && !trap)
                continue; // vanished while we looked
            found.push_back(Main::CollapseBackslashes(path));
        }
    }
    list.append(found);
}

} // namespace

void PushButton4_Click(InputList& list, WindowServices& services, QWidget* owner)
{
    Core::ErrorTrap trap(services, QStringLiteral("Form1.PushButton4_Click"));
    WindowServices::FileDialogSettings settings;
    WindowServices::FileDialogResult result;
    trap.step(100, [&] {
        settings.title = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
        settings.filter = QStringLiteral("All Files (*.*)|*.*|");
        settings.multiSelect = true;
    });
    trap.step(102, [&] { result = services.openFileDialog(owner, settings); });
    if (result.tooManyFiles) {
        trap.step(104, [&] {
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
        trap.step(108, [&] {
            if (AddFolder::HasBadCharacters(path))
                services.messageBox(badNameNotice(path));
            else
                list.append(path);
        });
        return;
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        trap.step(110, [&] {
            const QString path = Main::CollapseBackslashes(parts[0] + u'\\' + parts[i]);
            if (AddFolder::HasBadCharacters(path))
                services.messageBox(badNameNotice(path));
            else
                list.append(path);
        });
    }
}

void PushButton3_Click(InputList& list, WindowServices& services, QWidget* owner,
                       const std::function<void(bool)>& setBusy)
{
    Core::ErrorTrap trap(services, QStringLiteral("Form1.PushButton3_Click"));
    QString extension;
    QString folder;
    trap.step(100, [&] {
        extension = services.inputBox(
            QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                           "files, doc for all doc files, etc.)"),
            Platform::GetSetting(kApp, kSection, QStringLiteral("Extension"),
                                 QStringLiteral("txt")));
    });
    trap.step(102, [&] {
        if (!extension.isEmpty())
            Platform::SaveSetting(kApp, kSection, QStringLiteral("Extension"), extension);
    });
    if (extension.isEmpty())
        return;
    trap.step(106, [&] {
        folder = AddFolder::BrowseForFolder(
            owner, QStringLiteral("Please select folder:"),
            Platform::GetSetting(kApp, kSection, QStringLiteral("LastFolder"), QString()),
            services);
    });
    if (folder.isEmpty())
        return;
    trap.step(110,
              [&] { Platform::SaveSetting(kApp, kSection, QStringLiteral("LastFolder"), folder); });
    addAllInFolder(folder, extension, list, services, trap, setBusy);
}

void addAllInFolder(const QString& folder, const QString& extension, InputList& list,
                    WindowServices& services, Core::ErrorTrap& trap,
                    const std::function<void(bool)>& setBusy)
{
    trap.step(112, [&] { setBusy(true); });
    trap.step(114, [&] {
        appendTreeFiles(folder, QLatin1String("*.") + extension, list, services, &trap, 124);
    });
    trap.step(130, [&] { setBusy(false); });
}

bool ListView1_OLEDragOver(const QMimeData* data)
{
    return !droppedPaths(data).isEmpty();
}

QStringList droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = Platform::fromHostPath(url.toLocalFile());
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void ListView1_OLEDragDrop(const QStringList& paths, InputList& list, WindowServices& services)
{
    for (const QString& p : paths) {
        int attributes = 0;
        try {
            attributes = Platform::Fs::attributes(p);
        } catch (...) {
            continue; // vanished between drag and drop
        }
        if (!(attributes & Platform::Fs::Attr::Directory)) {
            list.append(p);
            continue;
        }
        appendTreeFiles(p, QStringLiteral("*.*"), list, services, nullptr, 0);
    }
}

} // namespace Adding
