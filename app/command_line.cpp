/*
 * Turns the program's arguments into a CommandLine and produces the help, version and usage texts.
 * describe() fills a QCommandLineParser with the options, and both parseCommandLine and helpText
 * call it on a fresh parser, so the parse and the help text cannot drift apart. parseCommandLine
 * picks the mode in a fixed order: a parse error, then help, version, undo, a lone dry-run,
 * create; with none of these the mode stays Window. versionText reads back what
 * setApplicationIdentity set, so that must run first.
 */
#include "app/command_line.h"
#include "app/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace App {

namespace {

const QString kCreate = QStringLiteral("create");
const QString kUndo = QStringLiteral("undo");
const QString kDryRun = QStringLiteral("dry-run");

// Both the parse and the help text see the same options.
void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Creates many folders at once from plain text list files.\n"
                       "Without --create, opens the window and adds each FILE to its list."));
    // Not addHelpOption(): its --help-all offers Qt's own options, which are
    // not taken here, as the command line is read before Qt's is.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays this help.")));
    parser.addVersionOption();
    // The exit statuses listed here are those of ExitStatus in exit_status.h; a change to either
    // needs the other.
    parser.addOption(QCommandLineOption(
        kCreate, QStringLiteral("Create the folders the FILEs name, without a window; \"-\" "
                                "reads a list from standard input. The result (\"Done.\" and "
                                "what failed) goes to standard output; messages, and every "
                                "failure as \"brimwell: FILE:LINE: FOLDER: CAUSE\", to standard "
                                "error. Ctrl+C, SIGTERM or SIGHUP stops the run once the folders "
                                "under way are made (\"Stopped.\"); a second one ends it at "
                                "once. Exit status: 0 done, 1 something could not be read or "
                                "created, or output was lost, 2 a list file failed the "
                                "first-line test, 64 usage error, 130 stopped by Ctrl+C, 143 "
                                "by SIGTERM, 129 by SIGHUP.")));
    parser.addOption(QCommandLineOption(
        kDryRun, QStringLiteral("With --create: create nothing, print the plan of the run, one "
                                "folder a line, tab-separated: state (new, exists, cannot), "
                                "host path, folder, FILE:LINE, cause. Exit status: 0 nothing "
                                "cannot be created, 1 something cannot or a list file cannot be "
                                "read, 2 a list file fails the first-line test, 64 usage "
                                "error.")));
    parser.addOption(QCommandLineOption(
        kUndo, QStringLiteral("Remove the folders the last run made (in the window or with "
                              "--create), deepest first; a folder that now holds anything, or "
                              "is no longer the one the run made, is kept. Takes no FILE. Exit "
                              "status: 0 nothing of the run is left, 1 some folders were kept, "
                              "64 usage error.")));
    // The third argument is the syntax the usage line shows, so FILE reads as repeatable.
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("List files, in order."),
                                 QStringLiteral("[FILE...]"));
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    CommandLine result;
    // parse() rather than process(): process() would print and exit by itself, while here a
    // failure becomes a UsageError that the caller reports.
    if (!parser.parse(arguments)) {
        result.mode = CommandLine::Mode::UsageError;
        result.error = parser.errorText();
        return result;
    }
    // Taken before the mode is chosen, so the Undo and Create checks can see stray FILEs.
    result.files = parser.positionalArguments();
    // Help comes before every other check: "--create --help" gives Help, not a usage error.
    if (parser.isSet(QStringLiteral("help"))) {
        result.mode = CommandLine::Mode::Help;
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.mode = CommandLine::Mode::Version;
    } else if (parser.isSet(kUndo)) {
        result.mode = CommandLine::Mode::Undo;
        // Any other option or FILE with --undo rejects the whole line; e.g. "--undo a.txt" yields
        // UsageError.
        if (parser.isSet(kCreate) || parser.isSet(kDryRun) || !result.files.isEmpty()) {
            result.mode = CommandLine::Mode::UsageError;
            result.error = QStringLiteral("--undo takes no list file and no other option.");
        }
    } else if (parser.isSet(kDryRun) && !parser.isSet(kCreate)) {
        result.mode = CommandLine::Mode::UsageError;
        result.error = QStringLiteral("--dry-run goes with --create.");
    } else if (parser.isSet(kCreate)) {
        result.mode = CommandLine::Mode::Create;
        result.dryRun = parser.isSet(kDryRun);
        if (result.files.isEmpty()) {
            result.mode = CommandLine::Mode::UsageError;
            result.error = QStringLiteral("--create needs at least one list file.");
        } else if (result.files.contains(QString())) {
            result.mode = CommandLine::Mode::UsageError;
            result.error = QStringLiteral("an empty FILE names no list file.");
        }
    }
    return result;
}

QString helpText()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

QString versionText()
{
    return QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() +
           u'\n';
}

QString usageHint(const QString& error)
{
    // The hint follows after one space, so the error should end in its own full stop, as every
    // message parseCommandLine sets does.
    return QStringLiteral("brimwell: %1 Try \"brimwell --help\".\n").arg(error);
}

void setApplicationIdentity()
{
    // Also the window's class name, which the desktop entry's StartupWMClass names.
    QCoreApplication::setApplicationName(QStringLiteral("brimwell"));
    // BRIMWELL_VERSION is a macro the build defines; it is pasted in as a string literal.
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIMWELL_VERSION));
}

} // namespace App
