/*
 * Turns each FILE argument into a run entry in program notation, with its shown name and a reason
 * when it cannot be used. The three lists are filled in step, so index i means the same FILE in
 * all of them. The FILE "-" takes the host path of the standard input copy, which is made on the
 * first "-" and reused by every later one.
 */
#include "app/list_arguments.h"

#include "app/arguments.h"
#include "app/standard_input.h"
#include "platform/environment.h"
#include "platform/host_paths.h"

#include <QFileInfo>

namespace App {

namespace {
const QString kStandardInput = QStringLiteral("-");
}

ListArguments listArguments(const Platform::Environment& env, const QStringList& hostFiles,
                            StandardInputCopy& standardInput)
{
    ListArguments lists;
    for (const QString& file : hostFiles) {
        QString host = file;
        QString unusable;
        if (file == kStandardInput) {
            host = standardInput.hostPath();
            unusable = standardInput.error();
        } else if (!isUsableName(file)) {
            host.clear();
        }
        QString entry;
        if (!host.isEmpty())
            entry = Platform::fromHostPath(env, QFileInfo(host).absoluteFilePath());
        // An empty entry always gets a reason: the copy's error for a "-" that could not be kept,
        // else this text.
        if (entry.isEmpty() && unusable.isEmpty())
            unusable = QStringLiteral("its name cannot be used");
        lists.entries.push_back(entry);
        lists.names.shown.push_back(shownArgument(file));
        lists.names.unusable.push_back(unusable);
    }
    return lists;
}

} // namespace App
