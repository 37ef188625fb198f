#include "core/help_message.h"
#include "support/test_drive.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

// Where the program's standard output goes.
enum class Output {
    Pipe,       // read by the test
    Full,       // /dev/full: every write fails
    ReaderGone, // a pipe whose reader has gone, as after "| head -1"
};
Q_DECLARE_METATYPE(Output)

// The built program as a script or a terminal meets it: what goes to
// standard output and standard error, and its exit status.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void run_data();
    void run();
    void stopSignalStopsTheRun_data();
    void stopSignalStopsTheRun();
    void stopSignalStopsTheUndo_data();
    void stopSignalStopsTheUndo();

private:
    // lists/long.txt: `leaves` folders C:\<top>\p<i % 100>\f<i>.
    void writeLongList(const QString& top, int leaves);
    // Starts the program in the lists folder, its state folder on the drive;
    // it starts with `ignored` ignored (0: none) and every other stop signal
    // as a shell leaves it.
    bool start(QProcess& process, const QStringList& args, int ignored = 0);
    // Sends the row's stop signals once `begun` holds (its `ignored` one
    // first, when it has one); the program must end with the row's status and
    // "Stopped.", and `said` gets its standard output's lines.
    void stopOnce(QProcess& process, const std::function<bool()>& begun, QStringList& said);
    // The rows of the two stop tests: the signal sent, one sent before it
    // that the program was started ignoring (0: none), the exit status.
    static void stopSignalRows();
    // The folders named f... below C:\<top>.
    int leavesUnder(const QString& top) const;

    std::unique_ptr<TestDrive> m_drive;
};

namespace {

QString program()
{
    return qEnvironmentVariable("BRIMWELL_BIN_DIR") + QStringLiteral("/brimwell");
}

// Twelve folders that cannot be made, one of them named again at the end.
QByteArray manyFailures()
{
    QByteArray list = "C:\\many\\ok\r\n";
    for (int i = 1; i <= 12; ++i)
        list += QStringLiteral("C:\\many\\bad*%1\r\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    return list + "C:\\many\\bad*03\r\nC:\\many\\fine\r\n";
}

QStringList manyFailureLines()
{
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("brimwell: many.txt:%1: C:\\many\\bad*%2: name not allowed: bad*%2")
                     .arg(i + 1)
                     .arg(i, 2, 10, QLatin1Char('0'));
    return lines;
}

// The plan of good.txt and many.txt, as --dry-run prints it; <C> stands for
// drive C:'s folder.
QString manyPlan()
{
    QString plan = "new\t<C>/made/a\tC:\\made\\a\tgood.txt:1\t\n"
                   "new\t<C>/made/b\tC:\\made\\b\tgood.txt:2\t\n"
                   "new\t<C>/many/ok\tC:\\many\\ok\tmany.txt:1\t\n";
    for (int i = 1; i <= 13; ++i) {
        const QString n = QStringLiteral("%1").arg(i == 13 ? 3 : i, 2, 10, QLatin1Char('0'));
        plan += QStringLiteral("cannot\t\tC:\\many\\bad*%1\tmany.txt:%2\tname not allowed: "
                               "bad*%1\n")
                    .arg(n)
                    .arg(i + 1);
    }
    return plan + "new\t<C>/many/fine\tC:\\many\\fine\tmany.txt:15\t\n";
}

QString manySummary()
{
    QString text = QStringLiteral("Done.\n\n12 folders could not be created:\n");
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("C:\\many\\bad*%1 (name not allowed: bad*%1)\n")
                    .arg(i, 2, 10, QLatin1Char('0'));
    return text + QStringLiteral("... and 2 more.\n");
}

QStringList helpLines()
{
    QString help = Core::helpMessageText();
    help.replace(u'\r', u'\n');
    QStringList lines = (help + u'\n').split(u'\n');
    lines.removeLast();
    return lines;
}

// Output that a terminal would act on: C0 controls but LF (ends lines) and
// tab (parts a plan's columns), DEL, and C1 controls as UTF-8.
bool holdsRawControls(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
            return true;
        if (c == 0xc2 && i + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xe0) == 0x80)
            return true;
    }
    return false;
}

} // namespace

void TestProgram::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
    m_drive->writeFile("lists/good.txt", "C:\\made\\a\r\nC:\\made\\b\r\n");
    m_drive->writeFile("lists/many.txt", manyFailures());
    // A title and a cursor move, a C1 control as UTF-8, and one from a
    // Windows-1252 line (0x81 is left undefined there and stays U+0081).
    m_drive->writeFile("lists/esc.txt", "C:\\esc\\t\x1b]0;pwned\x07x\r\n"
                                        "C:\\esc\\c1\xc2\x9b"
                                        "2J*\r\n"
                                        "C:\\esc\\w\x81*\r\n");
    m_drive->writeFile("lists/nodrive.txt", "made\\x\n");
    m_drive->writeFile(QStringLiteral("lists/\uFEFFbom.txt"), "C:\\bom\n");
}

void TestProgram::cleanup()
{
    m_drive.reset();
}

void TestProgram::writeLongList(const QString& top, int leaves)
{
    QByteArray list;
    for (int i = 0; i < leaves; ++i)
        list += QStringLiteral("C:\\%1\\p%2\\f%3\r\n").arg(top).arg(i % 100).arg(i).toLatin1();
    m_drive->writeFile("lists/long.txt", list);
}

bool TestProgram::start(QProcess& process, const QStringList& args, int ignored)
{
    QProcessEnvironment env = m_drive->processEnvironment();
    env.insert("XDG_STATE_HOME", m_drive->host(QStringLiteral(".xdg/state")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_drive->host("lists"));
    // Not what the test itself was started with (under nohup, say).
    process.setChildProcessModifier([ignored] {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = signalNumber == ignored ? SIG_IGN : SIG_DFL;
            sigemptyset(&action.sa_mask);
            sigaction(signalNumber, &action, nullptr);
        }
    });
    process.start(program(), args);
    return process.waitForStarted(30000);
}

void TestProgram::stopSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("ignored");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << 0 << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0 << 143;
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP) << 0 << 129;
}

void TestProgram::stopOnce(QProcess& process, const std::function<bool()>& begun, QStringList& said)
{
    QFETCH(int, signalNumber);
    QFETCH(int, ignored);
    QFETCH(int, status);
    QDeadlineTimer deadline(60000);
    while (!begun() && !deadline.hasExpired() && process.state() == QProcess::Running)
        QThread::msleep(1);
    QVERIFY2(process.state() == QProcess::Running, "the program ended before it could be stopped");
    // An ignored signal is dropped as it is sent, before the next one.
    if (ignored != 0)
        ::kill(pid_t(process.processId()), ignored);
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit); // not ended by the signal
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitCode() == status,
             qPrintable(QStringLiteral("exit status %1\n").arg(process.exitCode()) + err));
    said = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    QCOMPARE(said.value(0), QStringLiteral("Stopped."));
}

int TestProgram::leavesUnder(const QString& top) const
{
    int count = 0;
    QDirIterator folders(m_drive->host(top), QDir::Dirs | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (folders.hasNext())
        count += folders.next().section(u'/', -1).startsWith(u'f') ? 1 : 0;
    return count;
}

void TestProgram::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("settings"); // Quillfen.ini, when given
    QTest::addColumn<Output>("output");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // errExact: standard error is these lines; otherwise it holds them.
    QTest::addColumn<QStringList>("errLines");
    QTest::addColumn<bool>("errExact");
    QTest::addColumn<QStringList>("made");

    const QStringList none;
    const QStringList good{"made\\a", "made\\b"};
    const QString done = QStringLiteral("Done.\n");

    QTest::newRow("every failure named on stderr, result on stdout")
        << QStringList{"--create", "good.txt", "many.txt"} << QByteArray() << QByteArray()
        << Output::Pipe << true << 1 << manySummary() << manyFailureLines() << true
        << good + QStringList{"many\\ok", "many\\fine"};
    QTest::newRow("control characters escaped")
        << QStringList{"--create", "esc.txt"} << QByteArray() << QByteArray() << Output::Pipe
        << true << 1
        << "Done.\n\n3 folders could not be created:\n"
           "C:\\esc\\t\\x1b]0;pwned\\x07x (name not allowed: t\\x1b]0;pwned\\x07x)\n"
           "C:\\esc\\c1\\x9b2J* (name not allowed: c1\\x9b2J*)\n"
           "C:\\esc\\w\\x81* (name not allowed: w\\x81*)\n"
        << QStringList{"brimwell: esc.txt:1: C:\\esc\\t\\x1b]0;pwned\\x07x: name not allowed: "
                       "t\\x1b]0;pwned\\x07x",
                       "brimwell: esc.txt:2: C:\\esc\\c1\\x9b2J*: name not allowed: c1\\x9b2J*",
                       "brimwell: esc.txt:3: C:\\esc\\w\\x81*: name not allowed: w\\x81*"}
        << true << none;
    QTest::newRow("help message on stderr, question unasked")
        << QStringList{"--create", "good.txt", "nodrive.txt"} << QByteArray() << QByteArray()
        << Output::Pipe << true << 2 << "" << helpLines() << true << none;
    QTest::newRow("missing list file named as given")
        << QStringList{"--create", "missing.txt", "good.txt"} << QByteArray() << QByteArray()
        << Output::Pipe << true << 1
        << "Done.\n\n1 list file could not be read:\nC:\\lists\\missing.txt (not found)\n"
        << QStringList{"File not found", "brimwell: missing.txt: not found"} << false << good;
    QTest::newRow("unusable name named as given")
        << QStringList{"--create", "a\\b.txt", "good.txt"} << QByteArray() << QByteArray()
        << Output::Pipe << true << 1
        << "Done.\n\n1 list file could not be read:\na\\b.txt (its name cannot be used)\n"
        << QStringList{"brimwell: a\\b.txt: its name cannot be used"} << false << good;
    QTest::newRow("- reads standard input")
        << QStringList{"--create", "-"} << QByteArray("C:\\in\\a\nC:\\in\\x*y\n") << QByteArray()
        << Output::Pipe << true << 1
        << "Done.\n\n1 folder could not be created:\nC:\\in\\x*y (name not allowed: x*y)\n"
        << QStringList{"brimwell: -:2: C:\\in\\x*y: name not allowed: x*y"} << true
        << QStringList{"in\\a"};
    QTest::newRow("- twice, Windows-1252, with files")
        << QStringList{"--create", "-", "good.txt", "-"} << QByteArray("C:\\caf\xe9\r\n")
        << QByteArray() << Output::Pipe << true << 0 << done << none << true
        << good + QStringList{QStringLiteral("caf\u00e9")};
    QTest::newRow("byte-order mark in a file's name")
        << QStringList{"--create", QStringLiteral("\uFEFFbom.txt")} << QByteArray() << QByteArray()
        << Output::Pipe << true << 0 << done << none << true << QStringList{"bom"};
    QTest::newRow("dry run: the plan on stdout, nothing made")
        << QStringList{"--create", "--dry-run", "good.txt", "many.txt"} << QByteArray()
        << QByteArray() << Output::Pipe << true << 1 << manyPlan() << none << true << none;
    QTest::newRow("dry run: all there already")
        << QStringList{"--dry-run", "--create", "good.txt", "good.txt"} << QByteArray()
        << QByteArray() << Output::Pipe << true << 0
        << "new\t<C>/made/a\tC:\\made\\a\tgood.txt:1\t\n"
           "new\t<C>/made/b\tC:\\made\\b\tgood.txt:2\t\n"
           "exists\t<C>/made/a\tC:\\made\\a\tgood.txt:1\t\n"
           "exists\t<C>/made/b\tC:\\made\\b\tgood.txt:2\t\n"
        << none << true << none;
    QTest::newRow("dry run: a list file fails the first-line test")
        << QStringList{"--create", "--dry-run", "good.txt", "nodrive.txt"} << QByteArray()
        << QByteArray() << Output::Pipe << true << 2 << ""
        << QStringList{"brimwell: This run would stop at nodrive.txt: its first line does not "
                       "start with a drive; nothing would be created."}
        << true << none;
    QTest::newRow("dry run without --create")
        << QStringList{"--dry-run", "good.txt"} << QByteArray() << QByteArray() << Output::Pipe
        << true << 64 << ""
        << QStringList{"brimwell: --dry-run goes with --create. Try \"brimwell --help\"."} << true
        << none;
    QTest::newRow("empty FILE")
        << QStringList{"--create", "good.txt", ""} << QByteArray() << QByteArray() << Output::Pipe
        << true << 64 << ""
        << QStringList{"brimwell: an empty FILE names no list file. Try \"brimwell --help\"."}
        << true << none;
    QTest::newRow("drive map warning on stderr")
        << QStringList{"--create", "good.txt"} << QByteArray()
        << QByteArray("[Drives]\nR=relative/share\n") << Output::Pipe << true << 0 << done
        << QStringList{"These entries of [Drives] in Quillfen.ini name no usable folder; their "
                       "letters are missing drives:",
                       "R=relative/share (not an absolute path)"}
        << true << good;
    QTest::newRow("output to a full disk")
        << QStringList{"--create", "good.txt"} << QByteArray() << QByteArray() << Output::Full
        << true << 1 << "" << QStringList{"brimwell: output was lost: No space left on device"}
        << true << good;
    QTest::newRow("help to a full disk")
        << QStringList{"--help"} << QByteArray() << QByteArray() << Output::Full << true << 1 << ""
        << QStringList{"brimwell: output was lost: No space left on device"} << true << none;
    QTest::newRow("reader gone, run finished")
        << QStringList{"--create", "many.txt", "good.txt"} << QByteArray() << QByteArray()
        << Output::ReaderGone << true << 1 << ""
        << manyFailureLines() + QStringList{"brimwell: output was lost: Broken pipe"} << true
        << good + QStringList{"many\\fine"};
    QTest::newRow("no display")
        << QStringList{"good.txt"} << QByteArray() << QByteArray() << Output::Pipe << false << 1
        << ""
        << QStringList{"brimwell: cannot open a window: no display; to create folders without "
                       "one: brimwell --create FILE..."}
        << true << none;
}

void TestProgram::run()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, settings);
    QFETCH(Output, output);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, errLines);
    QFETCH(bool, errExact);
    QFETCH(QStringList, made);

    if (!settings.isEmpty())
        m_drive->writeFile(".config/Quillfen.ini", settings);
    QProcessEnvironment env = m_drive->processEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.insert(name, m_drive->host(QStringLiteral(".xdg/") + name));
    env.insert("LC_ALL", "C.UTF-8"); // the system's words for a failed write
    if (!display) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_drive->host("lists"));
    int readerGone[2] = {-1, -1};
    if (output == Output::Full) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    } else if (output == Output::ReaderGone) {
        QCOMPARE(::pipe2(readerGone, O_CLOEXEC), 0);
        ::close(readerGone[0]);
        const int writeEnd = readerGone[1];
        process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    }
    process.start(program(), args);
    const bool started = process.waitForStarted(30000);
    if (readerGone[1] >= 0)
        ::close(readerGone[1]);
    QVERIFY2(started, qPrintable(process.errorString()));
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));

    const QByteArray said = process.readAllStandardOutput();
    const QByteArray errBytes = process.readAllStandardError();
    const QString err = QString::fromUtf8(errBytes);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit); // not ended by a signal
    QVERIFY2(process.exitCode() == status, qPrintable(err));
    QCOMPARE(QString::fromUtf8(said), QString(out).replace("<C>", m_drive->hostRoot()));
    QVERIFY2(!holdsRawControls(said) && !holdsRawControls(errBytes), errBytes.constData());
    QStringList lines = err.split(u'\n');
    QVERIFY2(err.isEmpty() || err.endsWith(u'\n'), qPrintable(err));
    lines.removeLast();
    if (errExact) {
        QCOMPARE(lines, errLines);
    } else {
        for (const QString& line : errLines)
            QVERIFY2(lines.contains(line), qPrintable(line + "\nnot in:\n" + err));
    }
    for (const QString& folder : made)
        QVERIFY2(m_drive->isFolder(folder), qPrintable(folder));
    if (args.contains("--dry-run"))
        QVERIFY(!m_drive->exists("made") && !m_drive->exists("many"));
}

void TestProgram::stopSignalStopsTheRun_data()
{
    stopSignalRows();
    // As under nohup: the hangup changes nothing, Ctrl+C still stops.
    QTest::newRow("SIGHUP ignored from the start, then SIGINT")
        << int(SIGINT) << int(SIGHUP) << 130;
}

// Ctrl+C, SIGTERM or a hangup during --create stops the run as Stop does in
// the window: the folders being made are finished, the result says how far
// it got, the status says which signal stopped it (128 + its number), and
// the record holds every folder made, so --undo takes them all.
void TestProgram::stopSignalStopsTheRun()
{
    QFETCH(int, ignored);
    constexpr int lines = 300000;
    writeLongList("int", lines);
    QProcess process;
    QVERIFY(start(process, {"--create", "long.txt"}, ignored));
    // Once the run has begun to make folders.
    QStringList said;
    stopOnce(
        process, [&] { return m_drive->isFolder("int\\p0\\f0"); }, said);
    if (QTest::currentTestFailed())
        return;
    const QRegularExpression howFar(
        QStringLiteral("^([0-9,]+) of 300,000 folders were created\\.$"));
    const QRegularExpressionMatch match = howFar.match(said.value(1));
    QVERIFY2(match.hasMatch(), qPrintable(said.value(1)));
    const int made = match.captured(1).remove(u',').toInt();
    QVERIFY(made > 0 && made < lines);
    QCOMPARE(leavesUnder("int"), made);

    QProcess undo;
    QVERIFY(start(undo, {"--undo"}));
    QVERIFY(undo.waitForFinished(120000));
    QVERIFY2(undo.exitCode() == 0, undo.readAllStandardError().constData());
    QVERIFY(!m_drive->exists("int"));
}

void TestProgram::stopSignalStopsTheUndo_data()
{
    stopSignalRows();
}

// Ctrl+C, SIGTERM or a hangup during --undo stops it after the folder in
// hand: what was removed stays removed, the status says which signal stopped
// it, and the next --undo takes the rest.
void TestProgram::stopSignalStopsTheUndo()
{
    QFETCH(int, ignored);
    constexpr int kLeaves = 30000;
    constexpr int kMade = kLeaves + 101; // with "und" and its 100 folders
    writeLongList("und", kLeaves);
    QProcess create;
    QVERIFY(start(create, {"--create", "long.txt"}));
    QVERIFY(create.waitForFinished(300000));
    QCOMPARE(create.exitCode(), 0);

    QProcess undo;
    QVERIFY(start(undo, {"--undo"}, ignored));
    // Once the undo has begun to remove folders (the deepest go first).
    QStringList said;
    stopOnce(
        undo, [&] { return !m_drive->exists("und\\p0\\f0"); }, said);
    if (QTest::currentTestFailed())
        return;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^([0-9,]+) of %1 folders were removed\\.$")
                               .arg(QLocale(QLocale::English).toString(kMade)))
            .match(said.value(1));
    QVERIFY2(match.hasMatch(), qPrintable(said.value(1)));
    const int removed = match.captured(1).remove(u',').toInt();
    QVERIFY(removed > 0 && removed < kMade);
    QCOMPARE(said.value(3), QStringLiteral("The other %1 folders are left for the next undo.")
                                .arg(QLocale(QLocale::English).toString(kMade - removed)));
    QCOMPARE(leavesUnder("und"), qMax(0, kLeaves - removed));

    QProcess rest;
    QVERIFY(start(rest, {"--undo"}));
    QVERIFY(rest.waitForFinished(120000));
    QCOMPARE(rest.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(rest.readAllStandardOutput()),
             QStringLiteral("Removed %1 folders.\n")
                 .arg(QLocale(QLocale::English).toString(kMade - removed)));
    QVERIFY(!m_drive->exists("und"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
