#include "app/console_run.h"

#include "app/create_command.h"
#include "app/dry_run_command.h"
#include "app/exit_status.h"
#include "app/undo_command.h"
#include "core/run_context.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"
#include "store/drive_map_reading.h"

#include <QIODevice>

namespace App {

namespace {

// --create (and --dry-run) and --undo: home, current folder and drive table
// read once at start (only these read the settings), the host's own folder
// creation, the calls spread as the program spreads them.
int runOnFolders(const CommandLine& commandLine, QIODevice& out, QIODevice& err, bool errIsTerminal)
{
    const Platform::Environment env = Store::environmentOfProcess();
    Platform::HostFolderMaker folders;
    const Core::RunContext context{env, folders};
    if (commandLine.mode == CommandLine::Mode::Undo)
        return runUndoCommand(context, out, err, errIsTerminal);
    if (commandLine.dryRun)
        return runDryRunCommand(context, commandLine.files, out, err);
    return runCreateCommand(context, commandLine.files, out, err, errIsTerminal);
}

} // namespace

int runConsole(const CommandLine& commandLine, QIODevice& out, QIODevice& err, bool errIsTerminal)
{
    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        out.write(helpText().toUtf8());
        return kExitDone;
    case CommandLine::Mode::Version:
        out.write(versionText().toUtf8());
        return kExitDone;
    case CommandLine::Mode::Create:
    case CommandLine::Mode::Undo:
        return runOnFolders(commandLine, out, err, errIsTerminal);
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Window:
        break;
    }
    err.write(usageHint(commandLine.error).toUtf8());
    return kExitUsage;
}

} // namespace App
