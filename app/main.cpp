#include "platform/ui/qt_window_services.h"
#include "shell/form1.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Platform::QtWindowServices services;
    // Closing the window ends the process at once, even from inside a
    // nested event loop; nothing is left to save.
    Form1 window(services, {}, [] { std::_Exit(0); });
    window.Form_Load();
    window.show();
    return app.exec();
}
