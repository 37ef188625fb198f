/*
 * Checks how the program turns its arguments into a mode and a file list, and what the runs that
 * need no window write and return. Every row goes through App::parseCommandLine with "brimwell"
 * put in front as the program name, so each row lists only what a user would type. The console
 * rows then hand the parsed line to App::runConsole, with two in-memory buffers standing in for
 * standard output and standard error.
 */
#include "app/command_line.h"
#include "app/console_run.h"
#include "app/exit_status.h"
#include "app/version.h"

#include <QBuffer>
#include <QtTest>

using Mode = App::CommandLine::Mode;
// Lets QTest columns and QFETCH carry Mode values.
Q_DECLARE_METATYPE(Mode)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any row of either test.
    void initTestCase() { App::setApplicationIdentity(); }
    void parse_data();
    void parse();
    void console_data();
    void console();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QStringList>("files");

    // An empty list of files; for UsageError rows the files column is never compared.
    const QStringList none;
    QTest::newRow("nothing") << none << Mode::Window << none;
    QTest::newRow("files for the window")
        << QStringList{"a.txt", "dir/b.txt"} << Mode::Window << QStringList{"a.txt", "dir/b.txt"};
    QTest::newRow("--help") << QStringList{"--help"} << Mode::Help << none;
    QTest::newRow("-h") << QStringList{"-h"} << Mode::Help << none;
    QTest::newRow("--help-all is not offered")
        << QStringList{"--help-all"} << Mode::UsageError << none;
    // Order does not matter: --help still wins when it comes after --create.
    QTest::newRow("--help wins over --create")
        << QStringList{"--create", "--help"} << Mode::Help << none;
    QTest::newRow("--version") << QStringList{"--version"} << Mode::Version << none;
    QTest::newRow("-v") << QStringList{"-v"} << Mode::Version << none;
    QTest::newRow("--create files") << QStringList{"--create", "a.txt", "b.txt"} << Mode::Create
                                    << QStringList{"a.txt", "b.txt"};
    QTest::newRow("--create after the files")
        << QStringList{"a.txt", "--create"} << Mode::Create << QStringList{"a.txt"};
    // After "--", even "--help" is taken as a FILE name.
    QTest::newRow("-- ends the options")
        << QStringList{"--create", "--", "--help"} << Mode::Create << QStringList{"--help"};
    QTest::newRow("--create alone") << QStringList{"--create"} << Mode::UsageError << none;
    // One empty FILE spoils the whole line, even with a good file before it.
    QTest::newRow("--create with an empty FILE")
        << QStringList{"--create", "a.txt", ""} << Mode::UsageError << none;
    // A lone "-" is not an option but a FILE name.
    QTest::newRow("- is a FILE") << QStringList{"--create", "-"} << Mode::Create
                                 << QStringList{"-"};
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate", "a.txt"} << Mode::UsageError << none;
    QTest::newRow("unknown short option") << QStringList{"-x"} << Mode::UsageError << none;
    QTest::newRow("value for a flag") << QStringList{"--create=a.txt"} << Mode::UsageError << none;
    QTest::newRow("--undo") << QStringList{"--undo"} << Mode::Undo << none;
    QTest::newRow("--undo takes no file")
        << QStringList{"--undo", "a.txt"} << Mode::UsageError << none;
    QTest::newRow("--undo with --create")
        << QStringList{"--undo", "--create", "a.txt"} << Mode::UsageError << none;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(Mode, mode);
    QFETCH(QStringList, files);
    const App::CommandLine cl = App::parseCommandLine(QStringList{"brimwell"} + args);
    QCOMPARE(cl.mode, mode);
    // A usage error must carry its message on a single line.
    if (mode == Mode::UsageError) {
        QVERIFY(!cl.error.isEmpty());
        QVERIFY(!cl.error.contains(u'\n'));
    } else {
        QCOMPARE(cl.files, files);
    }
}

// What each command line that needs no window prints, where, and its status.
void TestCommandLine::console_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outHas");
    QTest::addColumn<QString>("errIs");

    // Help is only checked for mentioning --create; its full text is not pinned.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--create"
                          << "";
    // The version macro is a string literal, joined into this expected line at compile time.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "brimwell " BRIMWELL_VERSION "\n"
                             << "";
    // Both usage errors end with status 64 and write nothing to standard output.
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate"} << 64 << ""
        << "brimwell: Unknown option 'frobnicate'. Try \"brimwell --help\".\n";
    QTest::newRow("create without files")
        << QStringList{"--create"} << 64 << ""
        << "brimwell: --create needs at least one list file. Try \"brimwell --help\".\n";
}

void TestCommandLine::console()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, outHas);
    QFETCH(QString, errIs);
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const App::CommandLine cl = App::parseCommandLine(QStringList{"brimwell"} + args);
    QCOMPARE(App::runConsole(cl, out, err, true), status);
    const QString said = QString::fromUtf8(out.data());
    // An empty outHas means standard output must be empty, because contains("") would let anything
    // pass.
    if (outHas.isEmpty())
        QVERIFY(said.isEmpty());
    else
        QVERIFY2(said.contains(outHas), qPrintable(said));
    QCOMPARE(QString::fromUtf8(err.data()), errIs);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
