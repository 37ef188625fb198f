/*
 * Qt Test cases for AddFolder's folder walk, file listing, name checks and folder browsing. Each
 * case builds a fresh TestDrive whose C: maps to a host folder, and a ScriptedWindowServices that
 * records every dialog, message box and event yield. Walk cases build a tree with host calls, run
 * GetSubDirectories2016 on a copy of the starting set and compare the order it returns. Several
 * cases hook onProcessEvents to change the tree at a counted yield, so their expectations depend
 * on the exact order of yields. The pseudo-file-system case runs this binary again under unshare
 * with an environment variable set; the outer run only reads what the inner run prints.
 */
#include "core/error_trap.h"
#include "inputlist/add_folder.h"
#include "platform/path_probes.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using Platform::ScriptedWindowServices;

namespace {

// The walk cases rely on each path's parents being made with it: "w/a/x" gives w, w/a and w/a/x.
void makeFolders(const TestDrive& drive, const QStringList& folders)
{
    for (const QString& f : folders)
        drive.makeFolder(f);
}

// The target is stored as given, so a relative target such as ".." or "z" resolves from the link's
// own folder. Gives true only when the link was made.
bool makeLink(const QString& target, const QString& linkHostPath)
{
    return ::symlink(QFile::encodeName(target).constData(),
                     QFile::encodeName(linkHostPath).constData()) == 0;
}

// A named pipe, so that the cases can check that pipes count neither as files nor as listed names.
bool makeFifo(const QString& hostPath)
{
    return ::mkfifo(QFile::encodeName(hostPath).constData(), 0644) == 0;
}

// Runs the walk on the drive, on a copy of the starting set, and gives the result.
QStringList walk(const TestDrive& drive, QStringList set, bool recurse,
                 ScriptedWindowServices& services)
{
    // The walk appends to set in place; set was taken by value, so the caller's starting list
    // stays as it was.
    AddFolder::GetSubDirectories2016(drive.context(), set, recurse, services);
    return set;
}

// The location that the walk's error report names, compared as text in
// walkReportsFailedCopyAndKeepsFolder.
const QString kWalkLocation =
    QStringLiteral("OrvikTitle2021/08/31.AddFolder.GetSubDirectories2016");

// Set in the copy of the test that runs in a mount namespace of its own.
constexpr char kInMountNamespace[] = "BRIMWELL_TEST_IN_MOUNT_NAMESPACE";

} // namespace

// Each _data slot feeds rows to the test slot of the same name without the suffix.
class TstAddFolder : public QObject {
    Q_OBJECT

private slots:
    void walkOrder_data();
    void walkOrder();
    void walkYieldsPerFolderAndName_data();
    void walkYieldsPerFolderAndName();
    void walkStopsAtPathLimit();
    void walkReachesEachFolderOnce_data();
    void walkReachesEachFolderOnce();
    void walkDropsFolderThatVanishes_data();
    void walkDropsFolderThatVanishes();
    void walkReportsFailedCopyAndKeepsFolder();
    void walkDropsFoldersWithoutRights();
    void walkStaysOutOfSystemFolders();
    void walkNeverEntersPseudoFileSystems_data();
    void walkNeverEntersPseudoFileSystems();

    void listFiles_data();
    void listFiles();
    void listFilesManyNamesInOrder();
    void listFilesSkipsSpecialFiles();
    void listFilesOnMissingFolderIsEmpty();
    void listFilesOnlyWhatIsFileAccepts();

    void isFile_data();
    void isFile();
    void hasBadCharacters();
    void hasUnsafeCharacters_data();
    void hasUnsafeCharacters();

    void browseForFolder_data();
    void browseForFolder();
};

void TstAddFolder::walkOrder_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<QStringList>("expected");

    const QStringList example{"w/a/x", "w/a/y", "w/b/z"};
    // Each starting folder comes first, then its folders depth by depth: every depth-1 folder
    // comes before any depth-2 one.
    QTest::newRow("every depth, breadth-first")
        << example << QStringList{"C:\\w\\"} << true
        << QStringList{"C:\\w\\",       "C:\\w\\a\\",    "C:\\w\\b\\",
                       "C:\\w\\a\\x\\", "C:\\w\\a\\y\\", "C:\\w\\b\\z\\"};
    QTest::newRow("one level") << example << QStringList{"C:\\w\\"} << false
                               << QStringList{"C:\\w\\", "C:\\w\\a\\", "C:\\w\\b\\"};
    // Within a depth, children stay grouped under their parents in the order the parents were
    // reached: w's a and b before v's c, then a's x before c's d.
    QTest::newRow("two starting folders, grouped by parent per depth")
        << QStringList{"w/a/x", "w/b", "v/c/d"} << QStringList{"C:\\w\\", "C:\\v\\"} << true
        << QStringList{"C:\\w\\",    "C:\\v\\",       "C:\\w\\a\\",   "C:\\w\\b\\",
                       "C:\\v\\c\\", "C:\\w\\a\\x\\", "C:\\v\\c\\d\\"};
    // "_" comes after the letters, which rules out ordering on lower-case forms, where "_" (95)
    // would precede "a" (97).
    QTest::newRow("names compared without case")
        << QStringList{"w/B", "w/a", "w/C", "w/_"} << QStringList{"C:\\w\\"} << false
        << QStringList{"C:\\w\\", "C:\\w\\a\\", "C:\\w\\B\\", "C:\\w\\C\\", "C:\\w\\_\\"};
    // A starting folder that does not exist is not dropped; it stays at its place while the others
    // are walked.
    QTest::newRow("missing starting folder stays, others walked")
        << QStringList{"w/a"} << QStringList{"C:\\missing\\", "C:\\w\\"} << true
        << QStringList{"C:\\missing\\", "C:\\w\\", "C:\\w\\a\\"};
    QTest::newRow("hidden folder is walked")
        << QStringList{"w/.h/x"} << QStringList{"C:\\w\\"} << true
        << QStringList{"C:\\w\\", "C:\\w\\.h\\", "C:\\w\\.h\\x\\"};
    // Children are built on the starting text as given, so each keeps the doubled backslash after
    // "C:".
    QTest::newRow("drive root with the doubled backslash")
        << QStringList{"a/x", "b"} << QStringList{"C:\\\\"} << true
        << QStringList{"C:\\\\", "C:\\\\a\\", "C:\\\\b\\", "C:\\\\a\\x\\"};
    // The names with tab, "?", the euro sign and DEL are among those hasUnsafeCharacters marks as
    // unsafe. Here they are dropped with everything below them, while the é and CJK names stay.
    QTest::newRow("unsafe names left out with all below them")
        << QStringList{"w/tab\there/x", "w/q?mark/x",  "w/euro\u20AC/x",
                       "w/han\u4E00/x", "w/del\u007F", "w/caf\u00E9/x"}
        << QStringList{"C:\\w\\"} << true
        << QStringList{"C:\\w\\", "C:\\w\\caf\u00E9\\", "C:\\w\\han\u4E00\\",
                       "C:\\w\\caf\u00E9\\x\\", "C:\\w\\han\u4E00\\x\\"};
    // None of these names is refused. Their expected order follows ascending UTF-16 code units:
    // 0x041F, 0x6F22, the surrogate 0xD83D, then 0xFEFF.
    QTest::newRow("names in any script")
        << QStringList{"w/\u041F\u0430\u043F\u043A\u0430/x", "w/\u6F22\u5B57/x", "w/\U0001F600/x",
                       "w/\uFEFFbom/x"}
        << QStringList{"C:\\w\\"} << true
        << QStringList{"C:\\w\\",
                       "C:\\w\\\u041F\u0430\u043F\u043A\u0430\\",
                       "C:\\w\\\u6F22\u5B57\\",
                       "C:\\w\\\U0001F600\\",
                       "C:\\w\\\uFEFFbom\\",
                       "C:\\w\\\u041F\u0430\u043F\u043A\u0430\\x\\",
                       "C:\\w\\\u6F22\u5B57\\x\\",
                       "C:\\w\\\U0001F600\\x\\",
                       "C:\\w\\\uFEFFbom\\x\\"};
}

void TstAddFolder::walkOrder()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, start);
    QFETCH(bool, recurse);
    QFETCH(QStringList, expected);
    TestDrive drive;
    makeFolders(drive, tree);
    // A file in the first top-level folder checks that files never pass as folders; section gives
    // the text before the first slash, e.g. "w" from "w/a/x".
    drive.writeFile(tree.first().section(u'/', 0, 0) + "/file.txt", "not a folder");
    ScriptedWindowServices services;
    QCOMPARE(walk(drive, start, recurse, services), expected);
    // No service call is recorded: the walk shows nothing to the user.
    QVERIFY(services.calls.empty());
}

void TstAddFolder::walkYieldsPerFolderAndName_data()
{
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<int>("expected");
    // Listing w (1 folder + 2 names), a and b (2 + 3 names), x, y, z (3);
    // copying x, y, z at depth 1, then a, b, x, y, z at depth 0.
    QTest::newRow("every depth") << true << 3 + 5 + 3 + 3 + 5;
    // Listing w (1 + 2 names), copying a and b.
    QTest::newRow("one level") << false << 3 + 2;
}

void TstAddFolder::walkYieldsPerFolderAndName()
{
    QFETCH(bool, recurse);
    QFETCH(int, expected);
    TestDrive drive;
    makeFolders(drive, {"w/a/x", "w/a/y", "w/b/z"});
    drive.writeFile("w/a/file.txt", "files do not yield");
    ScriptedWindowServices services;
    walk(drive, {"C:\\w\\"}, recurse, services);
    QCOMPARE(services.processEventsCount, expected);
}

void TstAddFolder::walkStopsAtPathLimit()
{
    TestDrive drive;
    // "C:\deep\" is 8 characters: a 250-character name makes 259 with its
    // backslash (still listed), 251 makes 260 (not listed).
    const QString listedName(250, u'a');
    const QString limitName(251, u'b');
    makeFolders(drive, {"deep/" + listedName + "/c/d", "deep/" + limitName + "/e"});
    const QString listed = "C:\\deep\\" + listedName + "\\";
    const QString atLimit = "C:\\deep\\" + limitName + "\\";
    // The 8 + 250 + 1 = 259 arithmetic is checked before the walk's result is compared against it.
    QCOMPARE(listed.size(), 259);
    QCOMPARE(atLimit.size(), 260);

    ScriptedWindowServices services;
    // The 260-character folder is kept but not listed, so e never appears. c's path is 261
    // characters, so c is kept without being listed either, and d never appears.
    QCOMPARE(walk(drive, {"C:\\deep\\"}, true, services),
             (QStringList{"C:\\deep\\", listed, atLimit, listed + "c\\"}));
}

void TstAddFolder::walkReachesEachFolderOnce_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("links"); // "link=target", host paths under the drive
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("link back up ends at its first turn")
        << QStringList{"w/folder0123"} << QStringList{"w/folder0123/up=.."}
        << QStringList{"C:\\w\\", "C:\\w\\folder0123\\"};
    // Today's growth without end: two links to the folder itself.
    QTest::newRow("two links to itself") << QStringList{"w/sub"} << QStringList{"w/a=.", "w/b=."}
                                         << QStringList{"C:\\w\\", "C:\\w\\sub\\"};
    // Each folder is reached through the first name found for it in sorted order, and later names
    // for the same folder are dropped. Here the link a comes before its target z, so z is missing.
    QTest::newRow("link listed before its target")
        << QStringList{"w/z/inner"} << QStringList{"w/a=z"}
        << QStringList{"C:\\w\\", "C:\\w\\a\\", "C:\\w\\a\\inner\\"};
    // With the names the other way round, the real folder m wins and the link z is dropped.
    QTest::newRow("target listed before its link")
        << QStringList{"w/m/inner"} << QStringList{"w/z=m"}
        << QStringList{"C:\\w\\", "C:\\w\\m\\", "C:\\w\\m\\inner\\"};
}

void TstAddFolder::walkReachesEachFolderOnce()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    QFETCH(QStringList, expected);
    TestDrive drive;
    makeFolders(drive, folders);
    for (const QString& link : links) {
        const QStringList parts = link.split(u'=');
        // parts[0] is the link's place below the drive; parts[1] is its target as text, relative
        // to the link's folder.
        QVERIFY(makeLink(parts[1], drive.host(parts[0])));
    }
    ScriptedWindowServices services;
    QCOMPARE(walk(drive, {"C:\\w\\"}, true, services), expected);
    QVERIFY(services.calls.empty());
}

void TstAddFolder::walkDropsFolderThatVanishes_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<int>("atYield");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("fileInstead");
    QTest::addColumn<QStringList>("expected");
    // The folder goes away while the walk yields between its parent's
    // listing and its own: the parent saw a folder, the listing finds none.
    // Yields: 1 after w is listed, 2 for its entry a.
    QTest::newRow("the only sub-folder") << QStringList{"w/a/x"} << QStringList{"C:\\w\\"} << 1
                                         << "w/a" << false << QStringList{"C:\\w\\"};
    // Yields: 1 after r is listed, then 2, 3, 4 for u, v, w.
    QTest::newRow("one of three, its neighbours stay")
        << QStringList{"r/v/c", "r/w/a", "r/u"} << QStringList{"C:\\r\\"} << 1 << "r/w" << false
        << QStringList{"C:\\r\\", "C:\\r\\u\\", "C:\\r\\v\\", "C:\\r\\v\\c\\"};
    // At yield 2, w is still a name in r's listing but is a file by the time it is reached, so it
    // is dropped like a vanished folder.
    QTest::newRow("replaced by a file")
        << QStringList{"r/v", "r/w/a"} << QStringList{"C:\\r\\"} << 2 << "r/w" << true
        << QStringList{"C:\\r\\", "C:\\r\\v\\"};
}

void TstAddFolder::walkDropsFolderThatVanishes()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, start);
    QFETCH(int, atYield);
    QFETCH(QString, removed);
    QFETCH(bool, fileInstead);
    QFETCH(QStringList, expected);
    TestDrive drive;
    makeFolders(drive, tree);
    ScriptedWindowServices services;
    // The hook runs on every yield but acts only at the counted one, which falls between the
    // parent's listing and the folder's own.
    services.onProcessEvents = [&] {
        if (services.processEventsCount != atYield)
            return;
        QDir(drive.host(removed)).removeRecursively();
        if (fileInstead)
            drive.writeFile(removed, "x");
    };
    QCOMPARE(walk(drive, start, true, services), expected);
    // Proves that the hook fired; otherwise removed would still be a folder.
    QVERIFY(!QFileInfo(drive.host(removed)).isDir());
    QVERIFY(services.messageTexts().isEmpty()); // dropped silently
}

void TstAddFolder::walkReportsFailedCopyAndKeepsFolder()
{
    TestDrive drive;
    makeFolders(drive, {"w/a", "w/b"});
    ScriptedWindowServices services;
    // Yields 1 (w), 2 and 3 (the names a, b), 4 (copying a).
    services.onProcessEvents = [&] {
        if (services.processEventsCount == 4)
            QDir(drive.host("w/a")).removeRecursively();
    };
    QCOMPARE(walk(drive, {"C:\\w\\"}, false, services),
             (QStringList{"C:\\w\\", "C:\\w\\a\\", "C:\\w\\b\\"}));
    const auto boxes = services.callsOf(ScriptedWindowServices::Call::Kind::MessageBox);
    QCOMPARE(boxes.size(), size_t(1));
    // Unlike the vanishing cases, a folder that goes missing during copying stays in the result.
    // It is reported once, with the walk's location in a warning box.
    QCOMPARE(boxes[0].text, Core::errorReportText("Path not found", kWalkLocation, 136));
    QCOMPARE(boxes[0].title, QStringLiteral("Application Error"));
    QCOMPARE(boxes[0].icon, Platform::WindowServices::Icon::Warning);
}

void TstAddFolder::walkDropsFoldersWithoutRights()
{
    if (::geteuid() == 0)
        QSKIP("root lists folders of mode 000");
    TestDrive drive;
    makeFolders(drive, {"w/a/x", "w/b/y", "w/c/z", "s/t"});
    const QStringList locked{"w/a", "w/c", "s"};
    // Mode 0 on two children and on a separate starting folder, s.
    for (const QString& f : locked)
        QVERIFY(::chmod(QFile::encodeName(drive.host(f)).constData(), 0) == 0);
    // Restored at scope end even when a check fails, since a failing QVERIFY returns early.
    auto restore = qScopeGuard([&] {
        for (const QString& f : locked)
            ::chmod(QFile::encodeName(drive.host(f)).constData(), 0755);
    });
    ScriptedWindowServices services;
    QCOMPARE(walk(drive, {"C:\\w\\"}, true, services),
             (QStringList{"C:\\w\\", "C:\\w\\b\\", "C:\\w\\b\\y\\"}));
    // A starting folder that cannot be read gives nothing, unlike a missing one, which stays in
    // the result.
    QCOMPARE(walk(drive, {"C:\\s\\"}, true, services), QStringList{});
    QVERIFY(services.messageTexts().isEmpty());
}

// Links to the system's own folders: none is entered or kept, as a starting
// folder neither. /dev is left out also where it is a plain tmpfs.
void TstAddFolder::walkStaysOutOfSystemFolders()
{
    TestDrive drive;
    makeFolders(drive, {"w/plain", "r"});
    for (const char* name : {"proc", "sys", "dev"})
        QVERIFY(makeLink(QString("/") + name, drive.host(QString("w/") + name)));
    QVERIFY(makeLink("/", drive.host("r/root")));
    ScriptedWindowServices services;
    QCOMPARE(walk(drive, {"C:\\w\\"}, true, services), (QStringList{"C:\\w\\", "C:\\w\\plain\\"}));
    // Given as starting folders, including one below proc, all are dropped and the result is
    // empty.
    QCOMPARE(walk(drive, {"C:\\w\\proc\\", "C:\\w\\sys\\", "C:\\w\\dev\\", "C:\\w\\proc\\self\\"},
                  true, services),
             QStringList{});
    // Through a link to "/", one level deep (every level would walk the
    // whole machine): its ordinary folders are there, the system's are not.
    const QStringList top = walk(drive, {"C:\\r\\root\\"}, false, services);
    // Relies on the host root holding usr; on failure, QVERIFY2 prints the whole list.
    QVERIFY2(top.contains("C:\\r\\root\\usr\\"), qPrintable(top.join(u' ')));
    for (const char* name : {"proc", "sys", "dev"})
        QVERIFY2(!top.contains(QString("C:\\r\\root\\") + name + "\\"), qPrintable(top.join(u' ')));
    QVERIFY(services.messageTexts().isEmpty());
}

void TstAddFolder::walkNeverEntersPseudoFileSystems_data()
{
    QTest::addColumn<bool>("walked");
    for (const char* type : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup2"})
        QTest::newRow(type) << false;
    // Each pseudo type expects nothing walked below its mount; tmpfs expects its contents walked.
    QTest::newRow("tmpfs") << true; // an ordinary file system reached by a link
}

// C:\w\link leads to a folder holding a mount (fs) and a plain folder,
// C:\w\direct to the mount itself. The mount needs a mount namespace of its
// own, so each row runs once more in a copy of the test inside one, where the
// mount goes with the process.
void TstAddFolder::walkNeverEntersPseudoFileSystems()
{
    QFETCH(bool, walked);
    const QString type = QTest::currentDataTag();
    // The outer run starts unshare with this binary and "function:tag", so only this row runs
    // inside, with the variable set. Private propagation keeps the mount out of the host's own
    // namespace.
    if (!qEnvironmentVariableIsSet(kInMountNamespace)) {
        QProcess inner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kInMountNamespace, "1");
        inner.setProcessEnvironment(env);
        inner.setProcessChannelMode(QProcess::MergedChannels);
        inner.start("unshare",
                    {"--mount", "--propagation", "private", QCoreApplication::applicationFilePath(),
                     QString(QTest::currentTestFunction()) + u':' + type});
        QVERIFY(inner.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(inner.readAll());
        // Output that starts with "unshare:" means unshare itself failed (no rights or no
        // namespaces here), which skips the row instead of failing it.
        if (inner.exitCode() != 0 && out.startsWith("unshare:"))
            QSKIP(qPrintable("no mount namespace here: " + out.trimmed()));
        // A skip inside, such as a refused mount, is passed on with its SKIP line and the line
        // after it.
        const qsizetype skip = out.indexOf("SKIP   :");
        if (skip >= 0)
            QSKIP(qPrintable(out.mid(skip).section(u'\n', 0, 1)));
        // Passes only if the inner run ended normally with code 0 and printed a PASS line for this
        // function.
        QVERIFY2(inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0 &&
                     out.contains("PASS   : TstAddFolder::walkNeverEntersPseudoFileSystems("),
                 qPrintable(out));
        return;
    }

    TestDrive drive;
    makeFolders(drive, {"w"});
    const QString holder = drive.outside() + "/holder";
    QVERIFY(QDir().mkpath(holder + "/plain") && QDir().mkpath(holder + "/fs"));
    const QByteArray mountPoint = QFile::encodeName(holder + "/fs");
    const QByteArray fsType = type.toLatin1();
    // The type name serves as both source and file-system type; a refused mount skips the row with
    // the errno text.
    if (::mount(fsType.constData(), mountPoint.constData(), fsType.constData(), 0, nullptr) != 0)
        QSKIP(qPrintable("mount -t " + type + ": " + QString::fromLocal8Bit(std::strerror(errno))));
    // Gone before the drive is removed, so the removal never goes in.
    auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    // Only the walked row gets a folder inside the mount, giving the walk something to find there.
    if (walked)
        QVERIFY(QDir().mkpath(holder + "/fs/inside"));
    QVERIFY(makeLink(holder, drive.host("w/link")));
    QVERIFY(makeLink(holder + "/fs", drive.host("w/direct")));

    ScriptedWindowServices services;
    // direct comes before link by name. For pseudo types, direct is dropped entirely and link
    // keeps plain but never fs.
    const QStringList expected =
        walked ? QStringList{"C:\\w\\", "C:\\w\\direct\\", "C:\\w\\link\\",
                             "C:\\w\\direct\\inside\\", "C:\\w\\link\\plain\\"}
               : QStringList{"C:\\w\\", "C:\\w\\link\\", "C:\\w\\link\\plain\\"};
    QCOMPARE(walk(drive, {"C:\\w\\"}, true, services), expected);
    const QStringList fromMount =
        walked ? QStringList{"C:\\w\\direct\\", "C:\\w\\direct\\inside\\"} : QStringList{};
    // Started on the mount itself: nothing for pseudo types, the mount and its inside for tmpfs.
    QCOMPARE(walk(drive, {"C:\\w\\direct\\"}, true, services), fromMount);
    QVERIFY(services.messageTexts().isEmpty());
}

void TstAddFolder::listFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    const QStringList mixed{"b.txt", "a.TXT", "c.text", "d.txt.bak", "txt", ".hidden.txt", "noext"};
    QTest::newRow("extension, any case, hidden included")
        << mixed << "*.txt" << QStringList{".hidden.txt", "a.TXT", "b.txt"};
    // "*.*" also matches names without a dot, such as "noext" and "txt".
    QTest::newRow("every name") << mixed << "*.*"
                                << QStringList{".hidden.txt", "a.TXT", "b.txt", "c.text",
                                               "d.txt.bak",   "noext", "txt"};
    QTest::newRow("pattern in upper case")
        << mixed << "*.TXT" << QStringList{".hidden.txt", "a.TXT", "b.txt"};
    QTest::newRow("question mark is one character")
        << QStringList{"a1.txt", "a12.txt", "a.txt"} << "a?.txt" << QStringList{"a1.txt"};
    QTest::newRow("star inside") << QStringList{"report-1.csv", "rep.csv", "other.csv"}
                                 << "rep*.csv" << QStringList{"rep.csv", "report-1.csv"};
    // "[a]" is matched literally, so "a.txt" does not match.
    QTest::newRow("brackets are plain characters")
        << QStringList{"[a].txt", "a.txt"} << "[a].txt" << QStringList{"[a].txt"};
    QTest::newRow("no match") << mixed << "*.doc" << QStringList{};
    // The star may match nothing, so ".txt" matches, while "b.txtx" and "a.ttxt" do not.
    QTest::newRow("extension only at the end")
        << QStringList{"a.txt.txt", "xt", ".txt", "a.ttxt", "b.txtx"} << "*.txt"
        << QStringList{".txt", "a.txt.txt"};
    // Case is ignored beyond ASCII too: the pattern's Ä matches both ä and ÄXT.
    QTest::newRow("extension beyond ASCII, any case")
        << QStringList{QStringLiteral("b.\u00e4xt"), QStringLiteral("c.\u00c4XT"), "d.axt"}
        << QStringLiteral("*.\u00c4xt")
        << QStringList{QStringLiteral("b.\u00e4xt"), QStringLiteral("c.\u00c4XT")};
}

void TstAddFolder::listFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    TestDrive drive;
    for (const QString& f : files)
        drive.writeFile("f/" + f, "x");
    // A folder whose name matches is never listed, and sub's file shows that listing does not
    // descend.
    drive.makeFolder("f/folder.txt"); // folders never, even when they match
    drive.makeFolder("f/sub/inner.txt");
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\f", pattern), expected);
    // A trailing backslash on the folder gives the same result.
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\f\\", pattern), expected);
}

void TstAddFolder::listFilesManyNamesInOrder()
{
    TestDrive drive;
    QStringList expected;
    // Zero-padded to three digits, so name order equals number order; creating them in reverse
    // means creation order cannot produce the result.
    for (int i = 149; i >= 0; --i) // created in reverse, listed in name order
        drive.writeFile(QStringLiteral("many/f%1.txt").arg(i, 3, 10, QChar(u'0')), "x");
    for (int i = 0; i < 150; ++i)
        expected << QStringLiteral("f%1.txt").arg(i, 3, 10, QChar(u'0'));
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\many", "*.txt"), expected);
}

void TstAddFolder::listFilesSkipsSpecialFiles()
{
    TestDrive drive;
    drive.writeFile("s/real.txt", "x");
    QVERIFY(makeFifo(drive.host("s/pipe.txt")));
    QVERIFY(makeLink("real.txt", drive.host("s/link.txt")));        // a link to a file counts
    QVERIFY(makeLink("missing.txt", drive.host("s/dangling.txt"))); // a broken one does not
    QVERIFY(makeLink("/dev/null", drive.host("s/device.txt")));
    // Only the real file and the link to it are listed; the pipe, the link to a device and the
    // dangling link are not.
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\s", "*.*"),
             (QStringList{"link.txt", "real.txt"}));
}

void TstAddFolder::listFilesOnMissingFolderIsEmpty()
{
    TestDrive drive;
    drive.writeFile("plain.txt", "x");
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\missing", "*.*"), QStringList{});
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\plain.txt", "*.*"), QStringList{});
    // A missing folder, a path to a file and an unmapped drive all give an empty list.
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "Q:\\", "*.*"), QStringList{});
}

// A folder that can be read but not entered: its names are listed by the
// host, but none of them is a file IsFile accepts, so none is listed.
void TstAddFolder::listFilesOnlyWhatIsFileAccepts()
{
    if (::geteuid() == 0)
        QSKIP("root enters every folder; runs again as an ordinary user");
    TestDrive drive;
    drive.writeFile("shut/a.txt", "C:\\a\r\n");
    drive.makeFolder("shut/sub");
    // Mode 0600 lets the folder be read but not entered, so its names can be listed but none of
    // them can be examined.
    QVERIFY(::chmod(QFile::encodeName(drive.host("shut")).constData(), 0600) == 0);
    auto restore =
        qScopeGuard([&] { ::chmod(QFile::encodeName(drive.host("shut")).constData(), 0755); });
    QVERIFY(!Platform::Fs::isRegularFile(drive.environment(), "C:\\shut\\a.txt"));
    QCOMPARE(AddFolder::ListFiles(drive.environment(), "C:\\shut", "*.txt"), QStringList{});
    QVERIFY(AddFolder::ListFileEntries(drive.environment(), "C:\\shut", "*.*").empty());
}

void TstAddFolder::isFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");
    QTest::newRow("file") << "C:\\d\\file.txt" << true;
    QTest::newRow("hidden file") << "C:\\d\\.hidden" << true;
    // A file of mode 0 still counts, so the check does not need read access.
    QTest::newRow("file nobody may read") << "C:\\d\\locked.txt" << true;
    QTest::newRow("link to a file") << "C:\\d\\link" << true;
    QTest::newRow("folder") << "C:\\d" << false;
    QTest::newRow("folder with backslash") << "C:\\d\\" << false;
    QTest::newRow("missing") << "C:\\d\\missing.txt" << false;
    QTest::newRow("below a file") << "C:\\d\\file.txt\\x" << false;
    QTest::newRow("pipe") << "C:\\d\\pipe" << false;
    QTest::newRow("device") << "Z:\\dev\\null" << false;
    QTest::newRow("missing drive") << "Q:\\file.txt" << false;
    QTest::newRow("empty") << "" << false;
}

void TstAddFolder::isFile()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    TestDrive drive;
    drive.writeFile("d/file.txt", "x");
    drive.writeFile("d/.hidden", "x");
    ::chmod(QFile::encodeName(drive.writeFile("d/locked.txt", "x")).constData(), 0);
    QVERIFY(makeLink("file.txt", drive.host("d/link")));
    QVERIFY(makeFifo(drive.host("d/pipe")));
    QCOMPARE(Platform::Fs::isRegularFile(drive.environment(), path), expected);
}

void TstAddFolder::hasBadCharacters()
{
    TestDrive drive;
    drive.writeFile("d/file.txt", "x");
    // Per these cases, an existing folder or file gives false, while a missing file, the unmapped
    // drive Q: and a UNC path give true.
    QVERIFY(!AddFolder::HasBadCharacters(drive.environment(), "C:\\d"));
    QVERIFY(!AddFolder::HasBadCharacters(drive.environment(), "C:\\d\\file.txt"));
    QVERIFY(AddFolder::HasBadCharacters(drive.environment(), "C:\\d\\missing.txt"));
    QVERIFY(AddFolder::HasBadCharacters(drive.environment(), "Q:\\d"));
    QVERIFY(AddFolder::HasBadCharacters(drive.environment(), "\\\\server\\share\\file.txt"));
}

void TstAddFolder::hasUnsafeCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    // Control characters, "?", and the characters whose row names give codes 127 to 159 are
    // unsafe. Codes 160 and up and characters outside the code page are not, unless the name also
    // holds an unsafe character.
    QTest::newRow("letters") << "Letters and digits 123" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("e-acute (233)") << "caf\u00E9" << false;
    QTest::newRow("no-break space (160)") << "a\u00A0b" << false;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("code 1") << "a\u0001" << true;
    QTest::newRow("code 31") << "\u001Fa" << true;
    QTest::newRow("delete (127)") << "a\u007F" << true;
    QTest::newRow("euro sign (128)") << "\u20ACuro" << true;
    QTest::newRow("undefined byte (129)") << "a\u0081" << true;
    QTest::newRow("Y diaeresis (159)") << "\u0178" << true;
    QTest::newRow("question mark") << "what?" << true;
    QTest::newRow("CJK, outside the code page") << "\u4E00" << false;
    QTest::newRow("Cyrillic") << "\u041F\u0430\u043F\u043A\u0430" << false;
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << false;
    QTest::newRow("leading U+FEFF") << "\uFEFFname" << false;
    QTest::newRow("C1 control outside the code page (128)") << "a\u0080" << true;
    QTest::newRow("question mark beside CJK") << "\u4E00?" << true;
}

void TstAddFolder::hasUnsafeCharacters()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(AddFolder::HasUnsafeCharacters(name), expected);
}

void TstAddFolder::browseForFolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("passedStart");
    QTest::addColumn<QStringList>("answer"); // empty: the user cancels
    QTest::addColumn<QString>("expected");
    QTest::newRow("cancelled") << "C:\\test"
                               << "C:\\test" << QStringList{} << "";
    QTest::newRow("folder") << ""
                            << "" << QStringList{"C:\\test"} << "C:\\test";
    // A drive root keeps its backslash; any other answer loses a trailing one.
    QTest::newRow("drive root keeps its backslash") << "C:\\test"
                                                    << "C:\\test" << QStringList{"C:\\"} << "C:\\";
    QTest::newRow("trailing backslash dropped")
        << "C:\\a"
        << "C:\\a" << QStringList{"C:\\test\\"} << "C:\\test";
    // The start is cut at the NUL before it is passed to the dialog.
    QTest::newRow("start read up to a NUL") << QStringLiteral("C:\\a") + QChar(0) + "junk"
                                            << "C:\\a" << QStringList{"Z:\\tmp"} << "Z:\\tmp";
}

void TstAddFolder::browseForFolder()
{
    QFETCH(QString, start);
    QFETCH(QString, passedStart);
    QFETCH(QStringList, answer);
    QFETCH(QString, expected);
    TestDrive drive;
    ScriptedWindowServices services;
    for (const QString& a : answer)
        services.folders.push_back(a);
    // The owner must come through unchanged into the recorded call.
    QWidget owner;
    QCOMPARE(
        AddFolder::BrowseForFolder(drive.environment(), &owner, "Pick a folder", start, services),
        expected);
    const auto calls = services.callsOf(ScriptedWindowServices::Call::Kind::BrowseForFolder);
    // Exactly one dialog is shown, with the owner, text and start as passed.
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].owner, &owner);
    QCOMPARE(calls[0].text, QStringLiteral("Pick a folder"));
    QCOMPARE(calls[0].proposed, passedStart);
}

// QTEST_MAIN, not the GUI-less main, because browseForFolder makes a QWidget.
QTEST_MAIN(TstAddFolder)
#include "tst_add_folder.moc"
