/*
 * Stands in for the window's services in a run with no window: boxes become text on err, questions
 * are refused, and dialogs and shell requests do nothing. A box without a title is held in
 * m_notice rather than written; the next box or prompt first writes the held one as a diagnostic,
 * so only the last notice is left for takeLastNotice. Every write goes through writeDiagnostic,
 * which runs the before-output hook first.
 */
#include "app/console_window_services.h"

#include "app/terminal_text.h"

#include <QCoreApplication>
#include <QIODevice>

#include <utility>

namespace App {

ConsoleWindowServices::ConsoleWindowServices(QIODevice& err) : m_err(err) {}

void ConsoleWindowServices::writeDiagnostic(const QString& text)
{
    if (m_beforeOutput)
        m_beforeOutput();
    m_err.write((boxTextForTerminal(text) + u'\n').toUtf8());
}

// A notice followed by another box was not the run's last word.
void ConsoleWindowServices::flushNotice()
{
    if (m_notice)
        writeDiagnostic(*takeLastNotice());
}

std::optional<QString> ConsoleWindowServices::takeLastNotice()
{
    return std::exchange(m_notice, std::nullopt);
}

Platform::WindowServices::Answer ConsoleWindowServices::messageBox(const QString& text,
                                                                   Buttons buttons, Icon icon,
                                                                   const QString& title)
{
    flushNotice();
    // The held notice is already flushed, but a question neither counts as a warning nor becomes
    // the new notice.
    if (buttons == Buttons::YesNo)
        return Answer::No;
    if (icon == Icon::Warning)
        ++m_warnings;
    // An error report has a title of its own; the run's result does not.
    if (title.isEmpty())
        m_notice = text;
    else
        writeDiagnostic(text);
    return Answer::Ok;
}

QString ConsoleWindowServices::inputBox(const QString& prompt, const QString&)
{
    flushNotice();
    writeDiagnostic(prompt);
    // An empty answer, as a cancelled input box gives.
    return QString();
}

Platform::WindowServices::FileDialogResult
ConsoleWindowServices::openFileDialog(QWidget*, const FileDialogSettings&)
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
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QPoint ConsoleWindowServices::cursorPos()
{
    return QPoint();
}

} // namespace App
