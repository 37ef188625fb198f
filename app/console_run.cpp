#include "app/console_run.h"

#include "app/create_command.h"
#include "app/exit_status.h"

#include <QIODevice>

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
        return runCreateCommand(commandLine.files, out, err, errIsTerminal);
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Window:
        break;
    }
    err.write(usageHint(commandLine.error).toUtf8());
    return kExitUsage;
}

} // namespace App
