#include "concurrency/ordered_calls.h"
#include "core/creation_run.h"
#include "core/help_message.h"
#include "reliability/hostile_files.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Platform::ScriptedWindowServices;
using WS = Platform::WindowServices;
using Kind = ScriptedWindowServices::Call::Kind;

class TestCreationRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Platform::setApplicationTitle("Brimwell"); }
    void init();
    void cleanup();

    void emptyList();
    void firstLineFails_data();
    void firstLineFails();
    void helpOfferedDuringRunOpensThePage();
    void folders_data();
    void folders();
    void sameFolderTwice();
    void trimmedNameIsJudged_data();
    void trimmedNameIsJudged();
    void relativePaths();
    void unreadableListFile_data();
    void unreadableListFile();
    void causeIsKept_data();
    void causeIsKept();
    void summarySaysWhy_data();
    void summarySaysWhy();
    void folderFailingOnSeveralLinesIsNamedOnce();
    void failuresSayWhereTheyCameFrom();
    void busyRunIsIgnored();
    void startFromInsideARunIsIgnored();
    void stopAfterFolders_data();
    void stopAfterFolders();
    void stopBetweenListFiles();

private:
    // Writes a list file below C:\lists and gives its program-notation path.
    QString listFile(const QString& name, const QByteArray& content);
    Core::RunResult run(const QStringList& entries, const Core::RunProgress* progress = nullptr,
                        const Concurrency::CallPolicy& calls = {});
    // Every folder below C:\ (the lists and the current directory left
    // out, but not what was made inside it), as sorted relative paths.
    QStringList folderTree() const;

    std::unique_ptr<TestDrive> m_drive;
    ScriptedWindowServices m_services;
    QString m_oldCurrent;
    bool m_leftBusy = false; // a run left the busy flag set
};

void TestCreationRun::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
    m_services.clear();
    // Relative paths land here, never in the build tree.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(m_drive->enterFolder(m_drive->makeFolder("cwd")));
}

void TestCreationRun::cleanup()
{
    QDir::setCurrent(m_oldCurrent);
    m_drive.reset();
    const bool leftBusy = std::exchange(m_leftBusy, false);
    QVERIFY(!leftBusy);
}

QString TestCreationRun::listFile(const QString& name, const QByteArray& content)
{
    m_drive->writeFile("lists/" + name, content);
    return "C:\\lists\\" + name;
}

Core::RunResult TestCreationRun::run(const QStringList& entries, const Core::RunProgress* progress,
                                     const Concurrency::CallPolicy& calls)
{
    const std::vector<QString> list(entries.begin(), entries.end());
    Core::RunGuard busy;
    Core::RunResult result = Core::runCreation(m_drive->context(calls), list, m_services, busy,
                                               ReportAt::kCreation, ReportAt::kHelp, progress);
    m_leftBusy = m_leftBusy || busy.isBusy();
    return result;
}

QStringList TestCreationRun::folderTree() const
{
    const QString root = m_drive->hostRoot();
    QStringList out;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(root).relativeFilePath(it.next());
        if (rel != "cwd" && rel != "lists" && !rel.startsWith("lists/"))
            out << rel;
    }
    out.sort();
    return out;
}

void TestCreationRun::emptyList()
{
    run({});
    const auto calls = m_services.calls;
    QCOMPARE(calls.size(), size_t(2));
    QCOMPARE(m_services.messageTexts(), (QStringList{"No files added.", "Done."}));
    for (const auto& c : calls) {
        QCOMPARE(c.buttons, WS::Buttons::Ok);
        QCOMPARE(c.icon, WS::Icon::None);
        QCOMPARE(c.title, QString());
        QCOMPARE(c.shownTitle, QStringLiteral("Brimwell"));
    }
}

void TestCreationRun::firstLineFails_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("empty first line") << QByteArray("\r\nC:\\bad\\a");
    QTest::newRow("blank first line") << QByteArray("   \r\nC:\\bad\\a");
    QTest::newRow("one character") << QByteArray("C\r\nC:\\bad\\a");
    QTest::newRow("digit before colon") << QByteArray("1:\\bad\r\nC:\\bad\\a");
    QTest::newRow("space before drive") << QByteArray(" C:\\bad\r\n");
    QTest::newRow("quote before drive") << QByteArray("\"C:\\bad\"\r\n");
    QTest::newRow("UNC path") << QByteArray("\\\\server\\share\\bad\r\n");
    QTest::newRow("bare folder names") << QByteArray("newfolder1\r\nnewfolder2\r\n");
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                         "C:\\bad\r\n");
    QTest::newRow("UTF-16 file") << QByteArray("\xFF\xFE"
                                               "C\0:\0\\\0b\0",
                                               10);
}

// A failing file stops the whole run: nothing of the good file before it is
// made, the entries after it are not even read, and no "Done.".
void TestCreationRun::firstLineFails()
{
    QFETCH(QByteArray, content);
    const QString good = listFile("good.txt", "C:\\made\\one\r\nC:\\made\\two\r\n");
    const QString bad = listFile("bad.txt", content);

    run({good, bad, "C:\\lists\\missing.txt", good});

    QCOMPARE(m_services.messageTexts(),
             (QStringList{Core::helpMessageText(), "Would you like to see the help file?"}));
    QVERIFY(m_services.callsOf(Kind::ShellOpen).empty());
    QCOMPARE(folderTree(), QStringList());
}

void TestCreationRun::helpOfferedDuringRunOpensThePage()
{
    m_services.answers.push_back(WS::Answer::Yes);
    run({listFile("bad.txt", "newfolder1\r\n")});
    const auto opens = m_services.callsOf(Kind::ShellOpen);
    QCOMPARE(opens.size(), size_t(1));
    QCOMPARE(opens[0].target, QStringLiteral("https://brimwell.example/help/"));
    QVERIFY(!m_services.messageTexts().contains("Done."));
}

void TestCreationRun::folders_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("failed"); // the summary after "Done.", if any

    // First lines that pass the test.
    QTest::newRow("drive only") << QByteArray("C:\r\nC:\\a") << QStringList{"a"} << QString();
    QTest::newRow("lower-case drive") << QByteArray("c:\\a\r\n") << QStringList{"a"} << QString();
    QTest::newRow("drive root") << QByteArray("C:\\\r\nC:\\a") << QStringList{"a"} << QString();
    QTest::newRow("any character but a digit")
        << QByteArray("#:\r\nC:\\a") << QStringList{"a"}
        << QString("\r\r1 folder could not be created:\r#: (name not allowed: #:)");
    QTest::newRow("parents made too")
        << QByteArray("C:\\Test\\One\\\r\n") << QStringList{"Test", "Test/One"} << QString();
    QTest::newRow("LF breaks, no final break")
        << QByteArray("C:\\a\nC:\\b") << QStringList{"a", "b"} << QString();

    // Trailing backslashes.
    // The summary shows the cleaned path, so the rows use a name that cannot
    // be made to show how many backslashes are left.
    QTest::newRow("two trailing backslashes")
        << QByteArray("C:\\a\\\\\r\nC:\\x*\\\\\r\n") << QStringList{"a"}
        << QString("\r\r1 folder could not be created:\rC:\\x*\\ (name not allowed: x*)");
    QTest::newRow("backslash then space")
        << QByteArray("C:\\a\\b\\ \r\nC:\\x*\\ \r\n") << QStringList{"a", "a/b"}
        << QString("\r\r1 folder could not be created:\rC:\\x*\\ (name not allowed: x*)");

    // Cleaning.
    QTest::newRow("question mark deleted")
        << QByteArray("C:\\x?y\r\n") << QStringList{"xy"} << QString();
    QTest::newRow("apostrophe deleted")
        << QByteArray("C:\\it's\r\n") << QStringList{"its"} << QString();
    QTest::newRow("angle brackets deleted")
        << QByteArray("C:\\<a>b\r\n") << QStringList{"ab"} << QString();
    QTest::newRow("forward slashes deleted")
        << QByteArray("C:\\a/b/c\r\n") << QStringList{"abc"} << QString();
    QTest::newRow("quoted path on a later line")
        << QByteArray("C:\\a\r\n\"C:\\b c\"\r\n") << QStringList{"a", "b c"} << QString();
    QTest::newRow("spaces round a later line")
        << QByteArray("C:\\a\r\n   C:\\b\\c   \r\n") << QStringList{"a", "b", "b/c"} << QString();
    QTest::newRow("spaces trimmed after the removals")
        << QByteArray("C:\\a\r\n\" C:\\c\"\r\n") << QStringList{"a", "c"} << QString();
    QTest::newRow("tabs are not trimmed")
        << QByteArray("C:\\z\r\nC:\\t1\t\r\n") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\rC:\\t1\t (name not allowed: t1\t)");
    // Byte A0 (a non-breaking space in the code page) is not blank: the line
    // is a relative folder of that name.
    QTest::newRow("non-breaking space is not blank")
        << QByteArray("C:\\z\r\n\xA0\r\n") << QStringList{"cwd/\u00A0", "z"} << QString();
    QTest::newRow("blank lines skipped")
        << QByteArray("C:\\a\r\n\r\n     \r\nC:\\b\r\n") << QStringList{"a", "b"} << QString();

    // Nothing made; each folder that could not be made is named at the end,
    // a line that cleaning leaves empty is not.
    QTest::newRow("asterisk")
        << QByteArray("C:\\a*b\r\nC:\\z") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\rC:\\a*b (name not allowed: a*b)");
    QTest::newRow("vertical bar")
        << QByteArray("C:\\a|b\r\nC:\\z") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\rC:\\a|b (name not allowed: a|b)");
    QTest::newRow("missing drive")
        << QByteArray("Q:\\x\r\nC:\\z") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\rQ:\\x (drive Q: is not mapped)");
    QTest::newRow("existing file")
        << QByteArray("C:\\file\r\nC:\\z") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\rC:\\file (a file is in the way: C:\\file)");
    QTest::newRow("file in the way") << QByteArray("C:\\file\\sub\r\nC:\\z") << QStringList{"z"}
                                     << QString("\r\r1 folder could not be created:\rC:\\file\\sub "
                                                "(a file is in the way: C:\\file)");
    QTest::newRow("only slashes") << QByteArray("C:\\z\r\n///\r\n") << QStringList{"z"}
                                  << QString();
    QTest::newRow("only a tab")
        << QByteArray("C:\\z\r\n\t\r\n") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\r\t (name not allowed: \t)");
    QTest::newRow("UNC on a later line")
        << QByteArray("C:\\z\r\n\\\\server\\share\\x\r\n") << QStringList{"z"}
        << QString("\r\r1 folder could not be created:\r\\\\server\\share\\x (Device unavailable)");
    QTest::newRow("drive only on a later line")
        << QByteArray("C:\\z\r\nC:\\\r\nC:\r\n") << QStringList{"z"} << QString();
}

void TestCreationRun::folders()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(QString, failed);
    m_drive->writeFile("file", "not a folder");

    run({listFile("list.txt", content)});

    QCOMPARE(m_services.messageTexts(), QStringList{"Done." + failed});
    // A summary that names a failure warns; a plain "Done." does not.
    QCOMPARE(m_services.calls.back().icon, failed.isEmpty() ? WS::Icon::None : WS::Icon::Warning);
    QCOMPARE(folderTree(), expected);
    QVERIFY(QFileInfo(m_drive->host("file")).isFile());
    // Nothing lands in the current directory but the relative folders expected.
    QStringList inCwd;
    for (const QString& f : expected) {
        if (f.startsWith("cwd/") && !f.mid(4).contains(u'/'))
            inCwd << f.mid(4);
    }
    QCOMPARE(QDir(m_drive->host("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), inCwd);
}

void TestCreationRun::sameFolderTwice()
{
    const QString one = listFile("one.txt", "C:\\same\r\nC:\\same\\\r\n");
    const QString two = listFile("two.txt", "C:\\same\r\nC:\\other\r\n");
    m_drive->makeFolder("other");

    run({one, two, one});

    QCOMPARE(m_services.messageTexts(), QStringList{"Done."});
    QCOMPARE(folderTree(), (QStringList{"other", "same"}));
}

// A host folder whose name creation would trim already answers the line
// that names it: nothing is made beside it.
void TestCreationRun::trimmedNameIsJudged_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("made");
    // A host folder named as the line is written is not the one creation
    // would make: the trimmed name is what the run looks at.
    QTest::newRow("written name exists, trimmed one not")
        << QStringList{"dot."} << QByteArray("C:\\dot.\r\n") << QStringList{"dot"};
    QTest::newRow("dot and space inside, written names exist")
        << QStringList{"x. /y"} << QByteArray("C:\\x. \\y\r\n") << QStringList{"x", "x/y"};
    QTest::newRow("trimmed name exists")
        << QStringList{"dot", "x/y"} << QByteArray("C:\\dot.\r\nC:\\x. \\y \r\nC:\\dot ..\r\n")
        << QStringList{};
    QTest::newRow("a name trimmed away")
        << QStringList{"p/q"} << QByteArray("C:\\p\\. .\\q\r\nC:\\p\\...\\r\r\n")
        << QStringList{"p/r"};
    QTest::newRow("trimmed to the drive's root")
        << QStringList{} << QByteArray("C:\\...\r\n") << QStringList{};
    // Where creation refuses the name, the name as written is looked at.
    QTest::newRow("refused name that exists")
        << QStringList{"a|b"} << QByteArray("C:\\a|b\r\n") << QStringList{};
}

void TestCreationRun::trimmedNameIsJudged()
{
    QFETCH(QStringList, existing);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, made);
    for (const QString& folder : existing)
        m_drive->makeFolder(folder);
    QStringList after = folderTree() + made;
    after.sort();
    const QString list = listFile("list.txt", content);

    for (const char* turn : {"first run", "second run"}) {
        const Core::RunResult result = run({list});
        QVERIFY2(result.folders.empty(), turn);
        QCOMPARE(m_services.messageTexts(), QStringList{"Done."});
        QCOMPARE(folderTree(), after);
        m_services.clear();
    }
}

void TestCreationRun::relativePaths()
{
    run({listFile("list.txt", "C:\\a\r\nrel\\sub\r\n")});
    QCOMPARE(m_services.messageTexts(), QStringList{"Done."});
    QVERIFY(QFileInfo(m_drive->host("cwd/rel/sub")).isDir());
    QCOMPARE(folderTree(), (QStringList{"a", "cwd/rel", "cwd/rel/sub"}));
}

void TestCreationRun::unreadableListFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("words"); // what the summary says

    // Written out in full on purpose: the report is a user-visible text.
    QTest::newRow("removed after listing")
        << "missing"
        << "File not found\r\n"
           "in Brimwell2021/08/31.Form1.PushButton2_Click at line 116\r\r"
           "Please email screenshot of this message to support@brimwell.example"
        << int(Platform::Found::Missing) << "not found";
    QTest::newRow("a folder")
        << "folder"
        << "Path/File access error\r\n"
           "in Brimwell2021/08/31.Form1.PushButton2_Click at line 116\r\r"
           "Please email screenshot of this message to support@brimwell.example"
        << int(Platform::Found::IsAFolder) << "is a folder";
    QTest::newRow("no permission")
        << "mode 000"
        << "Permission denied\r\n"
           "in Brimwell2021/08/31.Form1.PushButton2_Click at line 116\r\r"
           "Please email screenshot of this message to support@brimwell.example"
        << int(Platform::Found::PermissionDenied) << "permission denied";
}

// The report comes at once, the other entries (before and after) still make
// their folders, and the run ends with "Done.".
void TestCreationRun::unreadableListFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, report);
    QFETCH(int, found);
    QFETCH(QString, words);
    if (kind == "mode 000" && ::geteuid() == 0)
        QSKIP("root reads a file of mode 000");

    const QString before = listFile("before.txt", "C:\\before\r\n");
    const QString after = listFile("after.txt", "C:\\after\r\n");
    QString broken = "C:\\lists\\broken.txt";
    if (kind == "folder")
        m_drive->makeFolder("lists/broken.txt");
    if (kind == "mode 000") {
        listFile("broken.txt", "C:\\secret\r\n");
        QVERIFY(QFile::setPermissions(m_drive->host("lists/broken.txt"), QFile::Permissions()));
    }

    const Core::RunResult result = run({before, broken, after});

    const auto boxes = m_services.callsOf(Kind::MessageBox);
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0].text, report);
    QCOMPARE(boxes[0].buttons, WS::Buttons::Ok);
    QCOMPARE(boxes[0].icon, WS::Icon::Warning);
    QCOMPARE(boxes[0].title, QStringLiteral("Application Error"));
    // The summary names the file and says why in its own words.
    const QString description = report.left(report.indexOf(u'\r'));
    QCOMPARE(boxes[1].text,
             "Done.\r\r1 list file could not be read:\rC:\\lists\\broken.txt (" + words + ")");
    QCOMPARE(boxes[1].icon, WS::Icon::Warning);
    QCOMPARE(folderTree(), (QStringList{"after", "before"}));
    // The result keeps what the file system found, the summary's text beside it.
    QCOMPARE(result.listFiles.size(), size_t(1));
    QCOMPARE(result.listFiles[0].description, description);
    QVERIFY(result.listFiles[0].cause);
    QCOMPARE(int(result.listFiles[0].cause->found), found);
    QCOMPARE(result.listFiles[0].cause->path, broken);
}

// A folder that cannot be made keeps, in the run's result, what stood in its
// way and where, beside the error table's text; the summary says it in words.
// Setting up:
// C:\\file and C:\\d\\file are files, C:\\ro a folder its owner may only read.
void TestCreationRun::causeIsKept_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("asUser"); // permissions bind only an ordinary user
    QTest::addColumn<QString>("words");
    using Platform::Found;
    const QString longName(256, u'n');
    QTest::newRow("a file where the folder goes")
        << "C:\\file"
        << "Path/File access error" << int(Found::FileInTheWay) << "C:\\file" << false
        << "a file is in the way: C:\\file";
    QTest::newRow("a file two levels up")
        << "C:\\d\\file\\x\\y"
        << "Path not found" << int(Found::FileInTheWay) << "C:\\d\\file" << false
        << "a file is in the way: C:\\d\\file";
    QTest::newRow("unmapped drive") << "Q:\\x\\y"
                                    << "Path not found" << int(Found::DriveNotMapped) << "Q:\\"
                                    << false << "drive Q: is not mapped";
    QTest::newRow("name not allowed") << "C:\\d\\a*b\\c"
                                      << "Bad file name or number" << int(Found::NameNotAllowed)
                                      << "C:\\d\\a*b" << false << "name not allowed: a*b";
    QTest::newRow("part over 255 bytes") << "C:\\p\\" + longName + "\\q"
                                         << "Path/File access error" << int(Found::NameTooLong)
                                         << "C:\\p\\" + longName << false << "name too long";
    QTest::newRow("folder refuses") << "C:\\ro\\new"
                                    << "Permission denied" << int(Found::PermissionDenied)
                                    << "C:\\ro" << true << "permission denied: C:\\ro";
    QTest::newRow("folder refuses a parent") << "C:\\ro\\new\\sub"
                                             << "Path not found" << int(Found::PermissionDenied)
                                             << "C:\\ro" << true << "permission denied: C:\\ro";
}

void TestCreationRun::causeIsKept()
{
    QFETCH(QString, line);
    QFETCH(QString, description);
    QFETCH(int, found);
    QFETCH(QString, where);
    QFETCH(bool, asUser);
    QFETCH(QString, words);
    if (asUser && ::geteuid() == 0)
        QSKIP("root passes every permission check");
    m_drive->writeFile("file", "x");
    m_drive->writeFile("d/file", "x");
    const QByteArray ro = QFile::encodeName(m_drive->makeFolder("ro"));
    QCOMPARE(::chmod(ro.constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { ::chmod(ro.constData(), 0755); });

    const Core::RunResult result = run({listFile("list.txt", "C:\\z\r\n" + line.toUtf8())});

    QCOMPARE(m_services.messageTexts(),
             QStringList{"Done.\r\r1 folder could not be created:\r" + line + " (" + words + ")"});
    QCOMPARE(result.folders.size(), size_t(1));
    const Core::RunFailure& failure = result.folders[0];
    QCOMPARE(failure.what, line);
    QCOMPARE(failure.description, description);
    QVERIFY(failure.cause);
    QCOMPARE(failure.cause->description(), description);
    QCOMPARE(int(failure.cause->found), found);
    QCOMPARE(failure.cause->path, where);
}

// What stood in the way, in the summary's words, for the causes the rows
// above do not meet: each from a real fixture. The list is read from drive
// Z:, so it is there whatever becomes of drive C:.
void TestCreationRun::summarySaysWhy_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("words");
    QString tooLong = "C:\\deep";
    for (int i = 0; i < 25; ++i)
        tooLong += u'\\' + QString(200, u'p');
    QTest::newRow("colon inside a name") << ""
                                         << "C:\\a:b"
                                         << "name not allowed: a:b";
    QTest::newRow("control character") << ""
                                       << "C:\\d\\a\u0001b\\c"
                                       << "name not allowed: a\u0001b";
    QTest::newRow("whole path too long") << "" << tooLong << "path too long";
    QTest::newRow("home folder gone") << "home gone"
                                      << "C:\\x"
                                      << "drive C: has no home folder";
    QTest::newRow("mapped folder gone") << "share gone"
                                        << "S:\\x\\y"
                                        << "drive S: is not mapped";
    QTest::newRow("no inodes left") << "full"
                                    << "C:\\full\\x"
                                    << "no space left on the drive";
    QTest::newRow("read-only file system") << "read-only"
                                           << "C:\\rofs\\x\\y"
                                           << "the drive is read-only";
    QTest::newRow("folder above cannot be entered") << "locked"
                                                    << "C:\\locked\\a\\new"
                                                    << "permission denied: C:\\locked";
    QTest::newRow("anything else: the system's words") << "loop"
                                                       << "C:\\loop\\x" << qt_error_string(ELOOP);
}

void TestCreationRun::summarySaysWhy()
{
    QFETCH(QString, fixture);
    QFETCH(QString, line);
    QFETCH(QString, words);
    const bool mounts = fixture == "full" || fixture == "read-only";
    if (fixture == "locked" && ::geteuid() == 0)
        QSKIP("root passes every permission check");
    const QString list =
        "Z:" + m_drive->writeFile("lists/list.txt", line.toUtf8()).replace(u'/', u'\\');
    std::unique_ptr<Hostile::TmpfsMount> disk;
    if (mounts) {
        const QString at = m_drive->makeFolder(fixture == "full" ? "full" : "rofs");
        disk = std::make_unique<Hostile::TmpfsMount>(at, "size=64k,nr_inodes=1");
        if (!disk->isMounted() || (fixture == "read-only" && !disk->remountReadOnly()))
            QSKIP("mounting a small file system needs privileges this machine does not give");
    }
    const QByteArray locked = QFile::encodeName(m_drive->host("locked"));
    const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });
    if (fixture == "locked") {
        m_drive->makeFolder("locked/a");
        QCOMPARE(::chmod(locked.constData(), 0), 0);
    } else if (fixture == "home gone") {
        m_drive->restart(
            {m_drive->outside() + "/gone", QString(), m_drive->userFolders().stateHome},
            QDir::currentPath());
    } else if (fixture == "share gone") {
        const QString share = m_drive->outside() + "/share";
        QVERIFY(QDir().mkpath(share));
        m_drive->writeFile(".config/Quillfen.ini",
                           "[Drives]\nS=" + QFile::encodeName(share) + "\n");
        m_drive->restart();
        QVERIFY(QDir(share).removeRecursively());
    } else if (fixture == "loop") {
        QVERIFY(QFile::link("loop", m_drive->host("loop")));
    }

    run({list});

    QCOMPARE(m_services.messageTexts(),
             QStringList{"Done.\r\r1 folder could not be created:\r" + line + " (" + words + ")"});
    QCOMPARE(m_services.calls.back().icon, WS::Icon::Warning);
}

// The same folder failing on several lines of several files is named once,
// where it first failed, and counted once.
void TestCreationRun::folderFailingOnSeveralLinesIsNamedOnce()
{
    m_drive->writeFile("file", "x");
    const QString one = listFile("one.txt", "C:\\file\\x\r\nC:\\a*b\r\nC:\\file\\x\r\nC:\\ok\r\n");
    const QString two = listFile("two.txt", "C:\\a*b\r\nQ:\\x\r\nC:\\file\\x\r\n");

    const Core::RunResult result = run({one, two, "C:\\lists\\gone.txt", "C:\\lists\\gone.txt"});

    const QStringList texts = m_services.messageTexts();
    QCOMPARE(texts.size(), 3); // two reports for the missing list, then the summary
    QCOMPARE(texts.back(), "Done.\r\r3 folders could not be created:\r"
                           "C:\\file\\x (a file is in the way: C:\\file)\r"
                           "C:\\a*b (name not allowed: a*b)\r"
                           "Q:\\x (drive Q: is not mapped)\r\r"
                           "1 list file could not be read:\r"
                           "C:\\lists\\gone.txt (not found)");
    // The result keeps every line's failure; only the summary folds them.
    QCOMPARE(result.folders.size(), size_t(6));
    QCOMPARE(folderTree(), QStringList{"ok"});
}

// Each failure carries its list file's place among the entries and the line
// that named it, counted over blank lines too.
void TestCreationRun::failuresSayWhereTheyCameFrom()
{
    const QString one = listFile("one.txt", "C:\\ok\r\n\r\n   \r\nC:\\a*b\\\r\nC:\\x|y\r\n");
    const QString two = listFile("two.txt", "C:\\q*\n");

    const Core::RunResult result = run({one, "C:\\lists\\gone.txt", two});

    QCOMPARE(result.folders.size(), size_t(3));
    const std::vector<std::tuple<QString, qsizetype, qint64>> expected{
        {"C:\\a*b", 0, 4}, {"C:\\x|y", 0, 5}, {"C:\\q*", 2, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const Core::RunFailure& f = result.folders[i];
        QCOMPARE(std::tuple(f.what, f.entry, f.line), expected[i]);
    }
    QCOMPARE(result.listFiles.size(), size_t(1));
    QCOMPARE(result.listFiles[0].entry, 1);
    QCOMPARE(folderTree(), QStringList{"ok"});
}

void TestCreationRun::busyRunIsIgnored()
{
    const std::vector<QString> list{listFile("list.txt", "C:\\a\r\n")};
    Core::RunGuard busy;
    busy.markBusy();
    const Core::RunResult result = Core::runCreation(m_drive->context(), list, m_services, busy,
                                                     ReportAt::kCreation, ReportAt::kHelp);
    QCOMPARE(result.end, Core::RunResult::End::NotRun);
    QVERIFY(busy.isBusy());
    QVERIFY(m_services.calls.empty());
    QCOMPARE(folderTree(), QStringList());

    const std::vector<QString> none;
    Core::runCreation(m_drive->context(), none, m_services, busy, ReportAt::kCreation,
                      ReportAt::kHelp);
    QVERIFY(m_services.calls.empty());
}

// A box of the run lets window events run, and so a second click: that start
// must do nothing, and once the run is over the next start works again.
void TestCreationRun::startFromInsideARunIsIgnored()
{
    const std::vector<QString> first{listFile("first.txt", "C:\\one\\a\r\n")};
    const std::vector<QString> second{listFile("second.txt", "C:\\two\r\n")};
    Core::RunGuard guard;
    QList<Core::RunResult::End> inner;
    m_services.onMessageBox = [&](const ScriptedWindowServices::Call&) {
        if (inner.isEmpty())
            inner << Core::runCreation(m_drive->context(), second, m_services, guard,
                                       ReportAt::kCreation, ReportAt::kHelp)
                         .end;
    };
    const auto unhook = qScopeGuard([&] { m_services.onMessageBox = nullptr; });
    const Core::RunResult outer = Core::runCreation(m_drive->context(), first, m_services, guard,
                                                    ReportAt::kCreation, ReportAt::kHelp);

    QCOMPARE(inner, QList<Core::RunResult::End>{Core::RunResult::End::NotRun});
    QCOMPARE(outer.end, Core::RunResult::End::Done);
    QCOMPARE(m_services.messageTexts(), QStringList{"Done."});
    QCOMPARE(folderTree(), (QStringList{"one", "one/a"}));
    QVERIFY(!guard.isBusy());

    Core::runCreation(m_drive->context(), second, m_services, guard, ReportAt::kCreation,
                      ReportAt::kHelp);
    QCOMPARE(folderTree(), (QStringList{"one", "one/a", "two"}));
    QVERIFY(!guard.isBusy());
}

void TestCreationRun::stopAfterFolders_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stopAt"); // folders looked at when the stop is asked for; -1: never
    QTest::newRow("one at a time, after 10") << 1 << 10;
    QTest::newRow("one at a time, after the first") << 1 << 1;
    QTest::newRow("64 in flight, after 10") << 64 << 10;
    QTest::newRow("64 in flight, after 500") << 64 << 500;
    QTest::newRow("one at a time, never") << 1 << -1;
    QTest::newRow("64 in flight, never") << 64 << -1;
}

// Stop ends the run once the calls under way are in: the folders made stay,
// every line before the stop has its folder, and the box says how many of
// the list's folders this run made (not the ones that were there, nor
// their parents) before the usual failure sections. A run never stopped
// ends as it always has.
void TestCreationRun::stopAfterFolders()
{
    QFETCH(int, width);
    QFETCH(int, stopAt);
    constexpr int lines = 3000;
    Concurrency::CallPolicy calls;
    calls.width = width;
    calls.slowCall = std::chrono::nanoseconds(0); // the threads come in at once
    // Each line its own parent, so the calls do not wait for one another;
    // line 3 was there already and line 5 cannot be made.
    QByteArray content;
    for (int i = 0; i < lines; ++i)
        content += i == 4 ? QByteArray("C:\\a:b\r\n")
                          : "C:\\d" + QByteArray::number(i).rightJustified(4, '0') + "\\e\r\n";
    m_drive->makeFolder("d0002/e");
    Core::RunCounts last;
    Core::RunProgress progress{
        .update = [&](const Core::RunCounts& c) { last = c; },
        .stopRequested = [&] { return stopAt >= 0 && last.foldersDone >= stopAt; }};

    const Core::RunResult result = run({listFile("list.txt", content)}, &progress, calls);

    QStringList made;
    for (const QString& f : folderTree()) {
        if (f.endsWith("/e"))
            made << f;
    }
    const qint64 madeNow = made.size() - 1; // d0002\e was there
    const QString failures = "\r\r1 folder could not be created:\rC:\\a:b (name not allowed: a:b)";
    if (stopAt < 0) {
        QCOMPARE(result.end, Core::RunResult::End::Done);
        QCOMPARE(m_services.messageTexts(), QStringList{"Done." + failures});
        QCOMPARE(madeNow, qint64(lines - 2));
        QCOMPARE(result.foldersMade, madeNow);
        return;
    }
    QCOMPARE(result.end, Core::RunResult::End::StoppedByUser);
    QCOMPARE(result.foldersMade, madeNow);
    if (width == 1) {
        QCOMPARE(last.foldersDone, qint64(stopAt));
        QCOMPARE(madeNow, qint64(stopAt - (stopAt > 2) - (stopAt > 4)));
    } else {
        QCOMPARE_GE(last.foldersDone, qint64(stopAt));
        QCOMPARE_LT(last.foldersDone, qint64(lines));
    }
    // The lines up to the stop all have their folders, in their order.
    for (int i = 0; i < stopAt; ++i) {
        if (i != 4)
            QCOMPARE(made.at(i < 4 ? i : i - 1),
                     QStringLiteral("d%1/e").arg(i, 4, 10, QLatin1Char('0')));
    }
    const QString summary = QStringLiteral("Stopped.\r%1 of 3,000 folders were created.")
                                .arg(QLocale(QLocale::English).toString(madeNow)) +
                            (stopAt > 4 ? failures : QString());
    QCOMPARE(m_services.messageTexts(), QStringList{summary});
    QCOMPARE(m_services.calls.back().icon, stopAt > 4 ? WS::Icon::Warning : WS::Icon::None);
}

// A stop while the list files are read: nothing is created, the files after
// it are not read, and what failed before it is named.
void TestCreationRun::stopBetweenListFiles()
{
    const QString missing = "C:\\lists\\missing.txt";
    const QString first = listFile("first.txt", "C:\\one\r\nC:\\two\r\n");
    const QString second = listFile("second.txt", "C:\\three\r\n");
    Core::RunCounts last;
    Core::RunProgress progress{.update = [&](const Core::RunCounts& c) { last = c; },
                               .stopRequested = [&] { return last.listFilesDone >= 2; }};

    const Core::RunResult result = run({missing, first, second}, &progress);

    QCOMPARE(result.end, Core::RunResult::End::StoppedByUser);
    QCOMPARE(last.listFilesDone, qint64(2));
    QCOMPARE(last.listFilesToDo, qint64(3));
    QCOMPARE(last.linesRead, qint64(2));
    const QStringList boxes = m_services.messageTexts();
    QCOMPARE(boxes.size(), 2); // the missing file's report, then the summary
    QVERIFY(boxes[0].startsWith("File not found\r\n"));
    QCOMPARE(boxes[1], "Stopped.\r0 of 2 folders were created.\r\r1 list file could not be "
                       "read:\r" +
                           missing + " (not found)");
    QCOMPARE(folderTree(), QStringList());
}

QTEST_GUILESS_MAIN(TestCreationRun)
#include "tst_creation_run.moc"
