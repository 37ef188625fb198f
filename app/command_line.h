#pragma once

#include <QString>
#include <QStringList>

namespace App {

// What the command line asks for.
struct CommandLine {
    enum class Mode { Window, Help, Version, Create, Undo, UsageError };
    Mode mode = Mode::Window;
    QStringList files;   // host paths as given, in order
    bool dryRun = false; // with Create: the plan only, nothing created
    QString error;       // for a usage error: what was wrong, one line
};

// arguments: the program's name first, as QCoreApplication::arguments().
// Needs no application object, so it can decide which one to make.
CommandLine parseCommandLine(const QStringList& arguments);

// The texts --help and --version print; need the application object.
QString helpText();
QString versionText();
// The one line a usage error prints.
QString usageHint(const QString& error);

// Name and version of the application object, for both kinds of run.
void setApplicationIdentity();

} // namespace App
