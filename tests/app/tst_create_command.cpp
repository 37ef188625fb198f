/*
 * Tests the window-free --create path: App::runCreateCommand reads list files from a TestDrive,
 * and each test checks what it prints on standard output and standard error, its exit status, and
 * which folders exist afterwards. Two further tests cover progress. One watches the updates that
 * Core::runCreation sends through a RunProgress callback. The other checks App::ProgressLine,
 * which throttles those updates on an injected clock. Each test gets a fresh drive and starts in
 * its "cwd" folder; cleanup restores the earlier current folder before the drive is dropped.
 */
#include "app/create_command.h"
#include "app/progress_line.h"
#include "core/creation_run.h"
#include "core/help_message.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QBuffer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

class TestCreateCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exitStatus_data();
    void exitStatus();
    void trimmedNamesRunTwice();
    void unusableDriveMappingSaid_data();
    void unusableDriveMappingSaid();
    void progressCounts();
    void progressLine();

private:
    std::unique_ptr<TestDrive> m_drive;
    // The current folder from before init moved into the drive.
    QString m_oldCurrent;
};

void TestCreateCommand::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
    m_oldCurrent = QDir::currentPath();
    // A list file given by a relative name, such as "rel.txt", is looked up from this folder.
    QVERIFY(m_drive->enterFolder(m_drive->makeFolder("cwd")));
}

void TestCreateCommand::cleanup()
{
    QDir::setCurrent(m_oldCurrent);
    m_drive.reset();
}

// Each FILE is a name below C:\lists: "good" and "good2" name folders,
// "nodrive" fails the first-line test, "missing" is not there, "dir" is a
// folder, "fifo" a named pipe (read, it would never end), "cwd-relative" a
// good file given relative to the current folder.
void TestCreateCommand::exitStatus_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("outHas");
    // On standard error; "%lists" stands for the lists' host folder.
    QTest::addColumn<QString>("errHas");

    // What the "good" list yields: its blank line "  " is skipped, and the trailing backslash of
    // "C:\made\a\deep\" still makes made\a\deep. The parent "made" is added when the folders are
    // compared.
    const QStringList good{"made\\a", "made\\a\\deep", "made\\b"};
    const QStringList none;
    QTest::newRow("plain done") << QStringList{"good", "good2"} << 0 << good + QStringList{"c"}
                                << ""
                                << "";
    QTest::newRow("relative file") << QStringList{"cwd-relative"} << 0 << QStringList{"rel"} << ""
                                   << "";
    // Nothing is made even though "good" comes first, so the first-line test of every file is
    // passed before any folder is created.
    QTest::newRow("first line fails, nothing made")
        << QStringList{"good", "nodrive"} << 2 << none << ""
        << "";
    // Here the out column is empty, which checks nothing further; status 1 still requires the
    // summary heading.
    QTest::newRow("missing file") << QStringList{"missing", "good"} << 1 << good << ""
                                  << "File not found\nin ";
    QTest::newRow("missing file, said plainly")
        << QStringList{"missing", "good"} << 1 << good
        << "Done.\n\n1 list file could not be read:\nC:\\lists\\missing (not found)\n"
        << "\nbrimwell: %lists/missing: not found\n";
    QTest::newRow("folder as list file")
        << QStringList{"good", "dir"} << 1 << good
        << "Done.\n\n1 list file could not be read:\nC:\\lists\\dir (is a folder)\n"
        << "\nbrimwell: %lists/dir: is a folder\n";
    QTest::newRow("named pipe as list file")
        << QStringList{"fifo", "good"} << 1 << good
        << "Done.\n\n1 list file could not be read:\nC:\\lists\\fifo (is not a regular file)\n"
        << "\nbrimwell: %lists/fifo: is not a regular file\n";
    // A folder failure on standard error carries the list file and line number, as in "badname:1".
    QTest::newRow("folder that cannot be made")
        << QStringList{"badname", "good"} << 1 << good
        << "Done.\n\n1 folder could not be created:\nC:\\a*b (name not allowed: a*b)\n"
        << "brimwell: %lists/badname:1: C:\\a*b: name not allowed: a*b\n";
}

void TestCreateCommand::exitStatus()
{
    QFETCH(QStringList, files);
    QFETCH(int, status);
    QFETCH(QStringList, made);
    QFETCH(QString, outHas);
    QFETCH(QString, errHas);

    m_drive->writeFile("lists/good", "C:\\made\\a\r\nC:\\made\\a\\deep\\\r\n  \r\nC:\\made\\b\r\n");
    m_drive->writeFile("lists/good2", "C:\\c\n");
    m_drive->writeFile("lists/nodrive", "made\\x\n");
    m_drive->writeFile("lists/badname", "C:\\a*b\n");
    m_drive->writeFile("cwd/rel.txt", "C:\\rel\n");
    m_drive->makeFolder("lists/dir");
    // A real named pipe on the host; the row expects it to be refused rather than read.
    QCOMPARE(::mkfifo(QFile::encodeName(m_drive->host("lists\\fifo")).constData(), 0600), 0);

    QStringList hostFiles;
    for (const QString& f : files)
        hostFiles << (f == "cwd-relative" ? QString("rel.txt") : m_drive->host("lists\\" + f));

    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(App::runCreateCommand(m_drive->context(), hostFiles, out, err, false), status);

    const QString said = QString::fromUtf8(out.data());
    const QString errSaid = QString::fromUtf8(err.data());
    // Lists use CRLF and the help text uses CR, yet every line written must end in LF alone.
    QVERIFY2(!said.contains(u'\r') && !errSaid.contains(u'\r'), qPrintable(said + errSaid));
    if (status == 1)
        QVERIFY2(said.contains(QRegularExpression("Done.\n\n1 (list file|folder) could not be")),
                 qPrintable(said));
    if (status == 0) {
        QCOMPARE(said, QString("Done.\n"));
        QCOMPARE(errSaid, QString()); // no progress when not asked for
    }
    if (status == 2) {
        // The help message is a diagnostic; its question is not asked.
        QString help = Core::helpMessageText();
        // The help text breaks its lines with CR; turned into LF, it must match standard error
        // exactly, plus one final newline.
        help.replace(u'\r', u'\n');
        QCOMPARE(said, QString());
        QCOMPARE(errSaid, help + "\n");
    }
    QVERIFY2(said.contains(outHas), qPrintable(said));
    QVERIFY2(errSaid.contains(QString(errHas).replace("%lists", m_drive->host("lists"))),
             qPrintable(errSaid));

    QStringList found;
    // Only these three tops can ever be made. Every folder below them is recorded relative to the
    // drive root, in backslash form, to compare against the made column.
    for (const QString& top : {QString("made"), QString("c"), QString("rel")}) {
        if (!m_drive->isFolder(top))
            continue;
        found << top;
        QDirIterator it(m_drive->host(top), QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(m_drive->hostRoot()).relativeFilePath(it.next()).replace(u'/', u'\\');
    }
    QStringList expected = made;
    // The iterator also records the top "made" itself, which the made column leaves out.
    if (made.contains("made\\a"))
        expected << "made";
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

// Names that lose trailing dots or spaces when made: the second run finds
// every folder there and ends as a run whose folders all exist.
void TestCreateCommand::trimmedNamesRunTwice()
{
    // Each name ends in dots or spaces, and each is expected to be made without them: "trail. " as
    // trail, "dots..." as dots, "sp " as sp.
    const QString list =
        m_drive->writeFile("lists/trimmed", "C:\\trail. \\x\r\nC:\\dots...\r\nC:\\sp \\y\r\n");
    // The second run finds every folder already there under its trimmed name, yet it must still
    // end with status 0 and "Done.".
    for (const char* turn : {"first run", "second run"}) {
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        const int status = App::runCreateCommand(m_drive->context(), {list}, out, err, false);
        QVERIFY2(status == 0, turn);
        QCOMPARE(QString::fromUtf8(out.data()), QString("Done.\n"));
        for (const char* made : {"trail\\x", "dots", "sp\\y"})
            QVERIFY2(m_drive->isFolder(made), made);
        for (const char* written : {"trail. ", "dots...", "sp "})
            QVERIFY2(!m_drive->exists(written), written);
    }
}

void TestCreateCommand::unusableDriveMappingSaid_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("after");

    // An unusable mapping for R: alone does not fail a run whose lists never use R:.
    QTest::newRow("letter unused") << QByteArray("C:\\a\n") << 0 << "Done.\n";
    QTest::newRow("letter used") << QByteArray("C:\\a\nR:\\x\n") << 1
                                 << "Done.\n\n1 folder could not be created:\nR:\\x (drive R: is "
                                    "not mapped)\n";
}

// An unusable [Drives] entry is said once, before the run, as a diagnostic;
// only a letter the lists use makes the run fail.
void TestCreateCommand::unusableDriveMappingSaid()
{
    QFETCH(QByteArray, list);
    QFETCH(int, status);
    QFETCH(QString, after);
    // The settings file is written first and restart follows, so the context the run gets comes
    // after the file exists.
    m_drive->writeFile(".config\\Quillfen.ini", "[Drives]\nR=relative/share\n");
    m_drive->restart();
    const QString file = m_drive->writeFile("lists\\l", list);

    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(App::runCreateCommand(m_drive->context(), {file}, out, err, false), status);

    // section(u'\n', 0, 1) keeps the first two lines of standard error. With the newline put back,
    // they must be exactly the [Drives] warning, so it comes before anything else.
    QCOMPARE(QString::fromUtf8(err.data()).section(u'\n', 0, 1) + u'\n',
             "These entries of [Drives] in Quillfen.ini name no usable folder; their letters "
             "are missing drives:\nR=relative/share (not an absolute path)\n");
    QCOMPARE(QString::fromUtf8(out.data()), after);
    // C:\a is made in both rows; the unmapped letter fails only its own line.
    QVERIFY(m_drive->isFolder("a"));
}

// The run tells its progress as it goes, and ends with the full counts.
void TestCreateCommand::progressCounts()
{
    m_drive->writeFile("lists/one", "C:\\p\\a\r\n\r\nC:\\p\\b\r\n");
    m_drive->writeFile("lists/two", "C:\\p\\c\r\n");
    std::vector<Core::RunCounts> seen;
    Core::RunProgress progress;
    progress.update = [&](const Core::RunCounts& c) { seen.push_back(c); };
    Platform::ScriptedWindowServices services;
    Core::RunGuard busy;
    Core::runCreation(m_drive->context(), {"C:\\lists\\one", "C:\\lists\\two"}, services, busy,
                      ReportAt::kCreation, ReportAt::kHelp, &progress);

    // Trace: list "one" has 3 lines, one of them blank, and "two" has 1, so the reads report 3 and
    // then 4 with nothing to do yet. Then 3 folder updates follow, done 1 to 3 of 3, counting p\a,
    // p\b and p\c but not p.
    QCOMPARE(seen.size(), size_t(2 + 3)); // each file read, each folder
    QCOMPARE(seen[0].linesRead, 3);
    QCOMPARE(seen[1].linesRead, 4);
    QCOMPARE(seen[1].foldersToDo, 0);
    for (qint64 i = 0; i < 3; ++i) {
        QCOMPARE(seen[size_t(2 + i)].foldersDone, i + 1);
        QCOMPARE(seen[size_t(2 + i)].foldersToDo, 3);
    }
    QVERIFY(m_drive->isFolder("p\\c"));
}

// A few updates a second on a terminal, in place; nothing otherwise.
void TestCreateCommand::progressLine()
{
    qint64 now = 0;
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    // The interval is 250 and the clock reads now. An update at 0 is shown; one at 100 is only 100
    // later and is dropped; one at 260 is shown; one at 400 is 140 after it and is dropped. A
    // count of 0 folders to do shows only the lines read.
    App::ProgressLine line(err, true, 250, [&] { return now; });
    line.update({10, 0, 0});
    now = 100;
    line.update({20, 0, 0}); // too soon
    now = 260;
    line.update({30, 5, 1000});
    now = 400;
    line.update({30, 6, 1000}); // too soon
    // Clearing writes spaces over the last text shown, then returns the cursor to the start.
    line.clear();
    const QString longer = "30 lines read, 5 of 1000 folders done";
    QCOMPARE(QString::fromUtf8(err.data()),
             "\r10 lines read\r" + longer + "\r" + QString(longer.size(), u' ') + "\r");
    // The same for --undo.
    err.buffer().clear();
    // Clearing the byte array leaves the write position where it was, so it is set back to the
    // start.
    err.seek(0);
    // 700 is well over 250 after the last line shown, so the first removal update is shown; the
    // one at 800 is only 100 later and is dropped.
    now = 700;
    line.updateRemoval(5, 10);
    now = 800;
    line.updateRemoval(6, 10); // too soon
    QCOMPARE(QString::fromUtf8(err.data()), "\r5 of 10 folders removed");

    QBuffer quiet;
    quiet.open(QIODevice::WriteOnly);
    // With false, nothing is written at all, not even by clear.
    App::ProgressLine off(quiet, false, 250, [&] { return now; });
    off.update({10, 0, 0});
    off.clear();
    QCOMPARE(quiet.data(), QByteArray());
}

QTEST_GUILESS_MAIN(TestCreateCommand)
#include "tst_create_command.moc"
