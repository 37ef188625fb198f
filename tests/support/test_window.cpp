/*
 * Builds the main window on the test drive and scripted services, optionally running its start-up.
 */
#include "support/test_window.h"

TestWindow::TestWindow(Start start)
{
    form = std::make_unique<Form1>(
        drive.sharedEnvironment(), services, [] { return 50; }, [this] { ++closed; });
    form->setProgramFolder(drive.makeFolder(QStringLiteral("prog")));
    // NotLoaded leaves Form_Load to the test.
    if (start == Start::NotLoaded)
        return;
    form->Form_Load();
    services.clear();
}
