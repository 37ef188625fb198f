#include "platform/console_window_services.h"

#include <QCoreApplication>
#include <QIODevice>

namespace Platform {

namespace {

// Program text breaks lines with CR or CR LF; a terminal wants LF.
QString toConsoleText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

} // namespace

ConsoleWindowServices::ConsoleWindowServices(QIODevice& out) : m_out(out) {}

void ConsoleWindowServices::write(const QString& text)
{
    if (m_beforeOutput)
        m_beforeOutput();
    m_out.write((toConsoleText(text) + u'\n').toUtf8());
}

WindowServices::Answer ConsoleWindowServices::messageBox(const QString& text, Buttons buttons,
                                                         Icon icon, const QString&)
{
    ++m_boxes;
    if (icon == Icon::Warning)
        ++m_warnings;
    m_lastText = text;
    write(text);
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

QString ConsoleWindowServices::inputBox(const QString& prompt, const QString&)
{
    write(prompt);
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

} // namespace Platform
