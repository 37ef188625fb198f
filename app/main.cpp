#include "app/arguments.h"
#include "app/command_line.h"
#include "app/console_run.h"
#include "app/exit_status.h"
#include "app/process_setup.h"
#include "app/standard_stream.h"
#include "app/version.h"
#include "app/window_files.h"
#include "core/run_context.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"
#include "platform/ui/qt_window_services.h"
#include "shell/form1.h"
#include "store/drive_map_reading.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << App::decodeArgument(argv[i]);
    const App::CommandLine commandLine = App::parseCommandLine(arguments);

    App::StandardStream out(STDOUT_FILENO);
    App::StandardStream err(STDERR_FILENO);

    if (commandLine.mode != App::CommandLine::Mode::Window) {
        // No display and no settings: this works on a bare terminal, and
        // runs to its end when the reader of its output goes away.
        App::ignoreBrokenPipe();
        QCoreApplication app(argc, argv);
        App::setApplicationIdentity();
        const int status = App::runConsole(commandLine, out, err, isatty(STDERR_FILENO));
        return App::statusAfterOutput(status, out, err);
    }

    // Qt would abort without one.
    if (!App::displayAvailable()) {
        err.write("brimwell: cannot open a window: no display; to create folders without one: "
                  "brimwell --create FILE...\n");
        return App::kExitFailures;
    }
    QApplication app(argc, argv);
    App::setApplicationIdentity();
    // Home, current folder and drive table, read once at start; every path
    // the window translates, it translates with them.
    const auto env = std::make_shared<const Platform::Environment>(Store::environmentOfProcess());
    QGuiApplication::setDesktopFileName(QStringLiteral(BRIMWELL_APP_ID));
    Platform::QtWindowServices services(env);
    // Closing the window ends the process at once, even from inside a
    // nested event loop; nothing is left to save.
    Form1 window(env, services, {}, [] { std::_Exit(0); });
    window.Form_Load();
    window.show();
    Platform::HostFolderMaker folders;
    App::addAsDropped({*env, folders}, App::listFilesToAdd(*env, commandLine.files, err),
                      *window.inputList(), services);
    return app.exec();
}
