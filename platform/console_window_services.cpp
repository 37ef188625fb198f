/*
 * Serves window requests on a text stream without a screen. Boxes and prompts are written as
 * lines, dialogs and folder prompts return nothing, and shell actions do nothing. The pointer is
 * always at the origin.
 */
#include "platform/console_window_services.h"

#include <QCoreApplication>
#include <QIODevice>

namespace Platform {

ConsoleWindowServices::ConsoleWindowServices(QIODevice& out) : m_out(out) {}

void ConsoleWindowServices::write(const QString& text)
{
    // The optional hook runs before every line written.
    if (m_beforeOutput)
        m_beforeOutput();
    // Each message gets one closing line feed and goes out as UTF-8.
    m_out.write((withLineFeeds(text) + u'\n').toUtf8());
}

WindowServices::Answer ConsoleWindowServices::messageBox(const QString& text, Buttons buttons,
                                                         Icon icon, const QString&)
{
    // Warnings are counted whatever buttons the box has.
    if (icon == Icon::Warning)
        ++m_warnings;
    write(text);
    // No one can answer, so a Yes/No question gets No and every other box gets Ok.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

QString ConsoleWindowServices::inputBox(const QString& prompt, const QString&)
{
    write(prompt);
    // The prompt is shown, but the answer is always empty.
    return QString();
}

WindowServices::FileDialogResult ConsoleWindowServices::openFileDialog(QWidget*,
                                                                       const FileDialogSettings&)
{
    return {};
}

QString ConsoleWindowServices::browseForFolder(QWidget*, const QString&, const QString&)
{
    return QString();
}

void ConsoleWindowServices::shellOpen(const QString&) {}

void ConsoleWindowServices::openFile(const QString&) {}

void ConsoleWindowServices::showInFolder(const QString&) {}

void ConsoleWindowServices::shellCommand(const QString&, const QStringList&) {}

void ConsoleWindowServices::processEvents()
{
    // Events are processed only when an application object exists; without one the call does
    // nothing.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QPoint ConsoleWindowServices::cursorPos()
{
    return QPoint();
}

} // namespace Platform
