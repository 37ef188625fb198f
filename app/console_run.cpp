#include "app/console_run.h"

#include "app/create_command.h"
#include "app/dry_run_command.h"
#include "app/exit_status.h"
#include "app/undo_command.h"
#include "platform/environment.h"
#include "store/drive_map_reading.h"

#include <QIODevice>

#include <memory>

namespace App {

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
        // Home, current folder and drive table, read once at start.
        if (commandLine.dryRun)
            return runDryRunCommand(
                std::make_shared<const Platform::Environment>(Store::environmentOfProcess()),
                commandLine.files, out, err);
        return runCreateCommand(
            std::make_shared<const Platform::Environment>(Store::environmentOfProcess()),
            commandLine.files, out, err, errIsTerminal);
    case CommandLine::Mode::Undo:
        return runUndoCommand(
            std::make_shared<const Platform::Environment>(Store::environmentOfProcess()), out, err,
            errIsTerminal);
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Window:
        break;
    }
    err.write(usageHint(commandLine.error).toUtf8());
    return kExitUsage;
}

} // namespace App
