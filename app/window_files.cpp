/*
 * Prepares the command line FILEs for the window's input list. A FILE is kept only if its name is
 * usable, it converts to program notation and it names a regular file; otherwise it is reported on
 * err and dropped. addAsDropped hands the kept paths to the list's drop handling.
 */
#include "app/window_files.h"

#include "app/arguments.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"

#include <QFileInfo>
#include <QIODevice>

namespace App {

QStringList listFilesToAdd(const Platform::Environment& env, const QStringList& hostFiles,
                           QIODevice& err)
{
    QStringList paths;
    for (const QString& file : hostFiles) {
        QString path;
        if (isUsableName(file))
            path = Platform::fromHostPath(env, QFileInfo(file).absoluteFilePath());
        QString why;
        // An empty path means the name was refused or could not be converted; both are reported
        // with the same reason.
        if (path.isEmpty())
            why = QStringLiteral("its name cannot be used");
        else if (!Platform::Fs::isRegularFile(env, path))
            why = QStringLiteral("not a file");
        if (why.isEmpty())
            paths << path;
        else
            err.write(QStringLiteral("brimwell: skipped \"%1\": %2\n")
                          .arg(shownArgument(file), why)
                          .toUtf8());
    }
    return paths;
}

void addAsDropped(const Core::RunContext& context, const QStringList& paths, InputList::Model& list,
                  Platform::WindowServices& services)
{
    // With no paths, the drop handling is not called at all.
    if (paths.isEmpty())
        return;
    InputList::addDropped(context, paths, list, services);
}

} // namespace App
