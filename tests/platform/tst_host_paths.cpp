/*
 * Checks how program paths with drive letters and backslashes become host byte paths and back:
 * toHostPath for probing and for creation, the failures it records and hostPathOrThrow throws,
 * fromHostPath, isDriveRoot, and drive C: or relative paths when the home or current folder is
 * missing or gone. Most tests read a TestDrive's environment, where C: is the drive's host root
 * and Z: the host's root. Rows needing another HOME or user rerun this executable as a child
 * through main's helper modes, under setpriv for another uid, and parse the one line childMain
 * prints.
 */
#include "platform/environment.h"
#include "platform/folder_levels.h"
#include "platform/folder_maker.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "store/drive_map_reading.h"
#include "support/test_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

using Platform::Found;
using Platform::PathPurpose;

class TstHostPaths : public QObject {
    Q_OBJECT

private slots:
    void toHost_data();
    void toHost();
    void failures_data();
    void failures();
    void relativeStaysUnderCurrentDirectory();
    void fromHost_data();
    void fromHost();
    void driveRoots_data();
    void driveRoots();
    void driveCWithoutHome_data();
    void driveCWithoutHome();
    void homeNamingMissingFolderIsMissingDrive();
    void relativeWithoutCurrentDirectory();
    void currentFolderRemovedAfterStart();
    void hostNamesKeepByteOrderMark();
};

namespace {

// The helper mode: translates one path in a process whose environment and
// user the test chooses and, when asked, tries to create it; prints
// "<probe error> <probe host path>|<create error>".
int childMain(const char* programPath, bool create)
{
    const QString path = QString::fromUtf8(programPath);
    // As the program starts: the environment read from the process.
    const Platform::Environment env = Store::environmentOfProcess();
    Platform::HostFolderMaker folders;
    const Platform::HostPath h = Platform::toHostPath(env, path);
    int created = 0;
    try {
        if (create)
            Platform::Fs::createFolder(env, folders, path);
    } catch (const Platform::FsError& e) {
        created = e.number();
    }
    // Prints the probe's failure number, a space, the host path, "|" and creation's number, with 0
    // for no failure; a probe with no home prints "76 " and an empty path.
    const QByteArray out = QByteArray::number(h.failure ? h.failure->number : 0) + ' ' + h.path +
                           '|' + QByteArray::number(created);
    // Written without a newline, so the parent can split on "|" into exactly two parts.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

} // namespace

// Expected host paths use "~" for drive C:'s folder.
void TstHostPaths::toHost_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("host");
    const int probe = int(PathPurpose::Probe);
    const int create = int(PathPurpose::Create);
    QTest::newRow("drive C") << "C:\\test\\newfolder1" << probe << "~/test/newfolder1";
    QTest::newRow("lower-case drive") << "c:\\a" << probe << "~/a";
    QTest::newRow("bare drive") << "C:" << probe << "~";
    QTest::newRow("drive root") << "C:\\" << probe << "~";
    // Doubled backslashes collapse, and the trailing one is dropped.
    QTest::newRow("doubled after drive") << "C:\\\\sub\\" << probe << "~/sub";
    // "C:ab" lands under C:'s root, the same as "C:\ab".
    QTest::newRow("drive-relative") << "C:ab" << probe << "~/ab";
    // One leading backslash starts at C:'s root.
    QTest::newRow("one leading backslash") << "\\x\\y" << probe << "~/x/y";
    QTest::newRow("drive Z") << "Z:\\tmp\\x" << probe << "/tmp/x";
    QTest::newRow("Z root") << "Z:\\" << probe << "/";
    QTest::newRow("forward slashes") << "C:/a/b" << probe << "~/a/b";
    QTest::newRow("dot segments") << "C:\\a\\.\\b\\..\\c" << probe << "~/a/c";
    // ".." at the drive's root stays there, so a path cannot climb above the home folder.
    QTest::newRow("dot-dot above root") << "C:\\..\\..\\x" << probe << "~/x";
    QTest::newRow("Z dot-dot above root") << "Z:\\..\\etc" << probe << "/etc";
    QTest::newRow("probe keeps trailing dot") << "C:\\a.\\b " << probe << "~/a./b ";
    // Creation trims trailing dots and blanks from each name: "a. " becomes "a" and "b.." becomes
    // "b"; probing keeps them.
    QTest::newRow("create drops trailing dots and blanks") << "C:\\a. \\b.." << create << "~/a/b";
    QTest::newRow("dot-dot back to the root") << "Z:\\tmp\\.." << probe << "/";
    QTest::newRow("dot-dot after a doubled backslash") << "C:\\a\\\\..\\b" << probe << "~/b";
    // The name is trimmed before ".." is applied: "a. " becomes "a" and ".." removes it.
    QTest::newRow("dot-dot drops a trimmed name") << "C:\\a. \\..\\b" << create << "~/b";
    // ". ." trims to nothing and is dropped, so the ".." after it removes "a".
    QTest::newRow("dot-dot of a name trimmed to nothing") << "C:\\a\\. .\\..\\b" << create << "~/b";
    QTest::newRow("probe: dot-dot over a name beyond ASCII")
        << QStringLiteral("Z:\\tmp\\\u00e9\\..\\\u00df") << probe << QStringLiteral("/tmp/\u00df");
    QTest::newRow("create keeps inner dots") << "C:\\v1.2\\x" << create << "~/v1.2/x";
    // Probing does not check names against the program's rules, so "*" reaches the host.
    QTest::newRow("probe keeps odd host names") << "Z:\\tmp\\a*b" << probe << "/tmp/a*b";
    QTest::newRow("names beyond ASCII")
        << QString::fromUtf8("C:\\caf\u00e9\\\u65e5\u672c\\x") << create
        << QString::fromUtf8("~/caf\u00e9/\u65e5\u672c/x");
    QTest::newRow("dot-dot after a name beyond ASCII")
        << QString::fromUtf8("C:\\a\\\u00fc\\..\\b") << create << "~/a/b";
    QTest::newRow("create trims a name beyond ASCII")
        << QString::fromUtf8("C:\\\u00e9.. \\b") << create << QString::fromUtf8("~/\u00e9/b");
}

void TstHostPaths::toHost()
{
    QFETCH(QString, program);
    QFETCH(int, purpose);
    QFETCH(QString, host);
    TestDrive drive;
    // "~" becomes the drive's host root, which has no trailing slash, so "~/a" gives a single
    // separator.
    host.replace(QLatin1String("~"), drive.hostRoot());
    const Platform::HostPath h =
        Platform::toHostPath(drive.environment(), program, PathPurpose(purpose));
    QVERIFY(!h.failure);
    // h.path holds host bytes, decoded for the comparison.
    QCOMPARE(QFile::decodeName(h.path), host);
}

// What was found is kept with the number, and where: the drive, or the path
// up to the name the host cannot hold. Thrown, it is the same failure.
void TstHostPaths::failures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("where");
    const int probe = int(PathPurpose::Probe);
    const int create = int(PathPurpose::Create);
    const int empty = int(Found::EmptyPath);
    const int unmapped = int(Found::DriveNotMapped);
    const int network = int(Found::NetworkPath);
    const int badName = int(Found::NameNotAllowed);
    // An empty path has an empty where.
    QTest::newRow("empty") << "" << probe << 76 << empty << "";
    QTest::newRow("missing drive") << "Q:\\x" << probe << 76 << unmapped << "Q:\\";
    QTest::newRow("missing drive create") << "D:\\x" << create << 76 << unmapped << "D:\\";
    // The letter is reported upper-cased and with a backslash: "q:x" becomes "Q:\".
    QTest::newRow("missing drive, lower case") << "q:x" << probe << 76 << unmapped << "Q:\\";
    QTest::newRow("UNC") << "\\\\server\\share\\x" << probe << 68 << network
                         << "\\\\server\\share\\x";
    QTest::newRow("UNC create") << "\\\\server\\share" << create << 68 << network
                                << "\\\\server\\share";
    QTest::newRow("star") << "C:\\a*b" << create << 52 << badName << "C:\\a*b";
    // where ends at the first refused name, here the parent "a|b", not the full path.
    QTest::newRow("bar in parent") << "C:\\a|b\\c" << create << 52 << badName << "C:\\a|b";
    // where is given with backslashes even when the path was written with slashes.
    QTest::newRow("deep, forward slashes")
        << "C:/x/a?b/c" << create << 52 << badName << "C:\\x\\a?b";
    QTest::newRow("colon inside") << "C:\\a:b" << create << 52 << badName << "C:\\a:b";
    QTest::newRow("control character") << QString("C:\\a") + QChar(9) + "b" << create << 52
                                       << badName << QString("C:\\a") + QChar(9) + "b";
    QTest::newRow("quote") << "C:\\\"a\"" << create << 52 << badName << "C:\\\"a\"";
    QTest::newRow("star after a character beyond ASCII")
        << QString::fromUtf8("C:\\x\\\u00e9*b\\c") << create << 52 << badName
        << QString::fromUtf8("C:\\x\\\u00e9*b");
    // A NUL is refused even when probing, and where ends at it, so the "/etc" after it plays no
    // part.
    QTest::newRow("NUL probe") << QString("C:\\a") + QChar(0) + "/etc" << probe << 52 << badName
                               << QString("C:\\a") + QChar(0);
}

void TstHostPaths::failures()
{
    QFETCH(QString, program);
    QFETCH(int, purpose);
    QFETCH(int, error);
    QFETCH(int, found);
    QFETCH(QString, where);
    TestDrive drive;
    const Platform::HostPath h =
        Platform::toHostPath(drive.environment(), program, PathPurpose(purpose));
    QVERIFY(h.failure);
    QCOMPARE(h.failure->number, error);
    QCOMPARE(int(h.failure->found), found);
    QCOMPARE(h.failure->path, where);
    // Every failure here is found from the path's text, so no host errno is kept.
    QCOMPARE(h.failure->hostErrno, 0);
    try {
        Platform::hostPathOrThrow(drive.environment(), program, PathPurpose(purpose));
        QFAIL("no exception");
    } catch (const Platform::FsError& e) {
        // hostPathOrThrow throws the very failure toHostPath returns, compared whole with ==.
        QVERIFY(e.failure() == *h.failure);
    }
}

void TstHostPaths::relativeStaysUnderCurrentDirectory()
{
    TestDrive drive;
    const QString cwd = drive.makeFolder("work");
    // Restarting with cwd makes it the program's current folder.
    drive.restart(drive.userFolders(), cwd);
    const auto a = Platform::toHostPath(drive.environment(), "rel\\x");
    const auto b = Platform::toHostPath(drive.environment(), "..\\..\\up", PathPurpose::Create);
    QCOMPARE(QFile::decodeName(a.path), cwd + "/rel/x");
    QCOMPARE(QFile::decodeName(b.path), cwd + "/up");
    QVERIFY(!a.isRoot);
}

void TstHostPaths::fromHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("program");
    QTest::newRow("home") << "~"
                          << "C:\\";
    QTest::newRow("under home") << "~/a/b.txt"
                                << "C:\\a\\b.txt";
    QTest::newRow("trailing slash") << "~/a/"
                                    << "C:\\a";
    QTest::newRow("elsewhere") << "/tmp/x"
                               << "Z:\\tmp\\x";
    QTest::newRow("host root") << "/"
                               << "Z:\\";
    // The home path's text followed by "x" names a sibling folder, not one inside home, so it goes
    // to Z:.
    QTest::newRow("home's sibling prefix") << "~x/y"
                                           << "Z:\\~x\\y";
    // A host name holding a backslash cannot be written as a program path, so the answer is empty.
    QTest::newRow("backslash in a name") << "/tmp/a\\b"
                                         << "";
}

void TstHostPaths::fromHost()
{
    QFETCH(QString, host);
    QFETCH(QString, program);
    TestDrive drive;
    // The sibling's program path contains the host root itself, so both sides are built here.
    if (host == "~x/y") {
        host = drive.hostRoot() + "x/y";
        program = "Z:" + QString(drive.hostRoot() + "x/y").replace('/', '\\');
    } else {
        host.replace(QLatin1String("~"), drive.hostRoot());
    }
    QCOMPARE(Platform::fromHostPath(drive.environment(), host), program);
    // Translating back gives the cleaned host path, so "~/a/" returns without its slash.
    if (!program.isEmpty()) {
        // And back again.
        QCOMPARE(QFile::decodeName(Platform::toHostPath(drive.environment(), program).path),
                 QDir::cleanPath(host));
    }
}

void TstHostPaths::driveRoots_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("root");
    QTest::newRow("C:\\") << "C:\\" << true;
    QTest::newRow("C:") << "C:" << true;
    // A doubled backslash after the letter is still the root.
    QTest::newRow("C:\\\\") << "C:\\\\" << true;
    QTest::newRow("z:\\") << "z:\\" << true;
    QTest::newRow("folder") << "C:\\a" << false;
    // An unmapped drive has no root.
    QTest::newRow("missing drive") << "Q:\\" << false;
    QTest::newRow("relative") << "a" << false;
}

void TstHostPaths::driveRoots()
{
    QFETCH(QString, program);
    QFETCH(bool, root);
    TestDrive drive;
    QCOMPARE(Platform::isDriveRoot(drive.environment(), program), root);
}

// HOME unset or empty: the password database's home, never "/"; a user
// without one has no drive C: at all, and one whose home is missing gets
// nothing created there.
void TstHostPaths::driveCWithoutHome_data()
{
    QTest::addColumn<QString>("home"); // "unset", "empty"
    QTest::addColumn<int>("uid");      // -1: this user
    QTest::addColumn<bool>("hasHome"); // the password database names one
    QTest::addColumn<int>("created");  // what creating gives; -1: not tried
    QTest::newRow("unset") << "unset" << -1 << true << -1;
    QTest::newRow("empty") << "empty" << -1 << true << -1;
    // nobody's home is /nonexistent.
    QTest::newRow("unset, home missing") << "unset" << 65534 << true << 76;
    QTest::newRow("empty, home missing") << "empty" << 65534 << true << 76;
    QTest::newRow("unset, no password entry") << "unset" << 54321 << false << 76;
}

void TstHostPaths::driveCWithoutHome()
{
    QFETCH(QString, home);
    QFETCH(int, uid);
    QFETCH(bool, hasHome);
    QFETCH(int, created);
    TestDrive drive; // the child's settings store: an empty folder
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME is removed, then put back empty for the "empty" rows, so the two kinds of row differ
    // only in that.
    env.remove(QStringLiteral("HOME"));
    if (home == QLatin1String("empty"))
        env.insert(QStringLiteral("HOME"), QString());
    // The child reads its settings from the drive's empty folder, not from the user's own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), drive.hostRoot());
    // The run's own folder: "\\tmp" below a home of "/" would be /tmp.
    const QString name = QStringLiteral("brimwell-no-home-%1").arg(::getpid());
    // Removes the folder if a child made it, so a failed run does not leave it behind.
    const auto cleanUp = qScopeGuard([&] { QDir(QStringLiteral("/tmp")).rmdir(name); });
    // Creation only where there is no home to create in: the real one is
    // never touched.
    QStringList args{created >= 0 ? QStringLiteral("--create-child")
                                  : QStringLiteral("--translate-child"),
                     QStringLiteral("C:\\tmp\\") + name};
    // The child is this same executable, started in one of its helper modes.
    QString program = QCoreApplication::applicationFilePath();
    if (uid >= 0) {
        if (::geteuid() != 0)
            QSKIP("another user's rows need root (CI runs as root)");
        // setpriv switches user and group ids to uid and drops extra groups before starting the
        // child.
        args = QStringList{QStringLiteral("--reuid=%1").arg(uid),
                           QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups"),
                           program} +
               args;
        program = QStringLiteral("setpriv");
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QStringLiteral("/"));
    child.start(program, args);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(u'|');
    QCOMPARE(out.size(), 2);
    // No row may create /tmp/<name>: that would mean the home used was "/".
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/") + name));
    if (hasHome) {
        // The expected home comes from the password database for the row's uid, or for this user.
        const passwd* pw = ::getpwuid(uid >= 0 ? uid_t(uid) : ::getuid());
        QVERIFY(pw && pw->pw_dir);
        const QString pwHome = QFile::decodeName(pw->pw_dir);
        QVERIFY(pwHome != QLatin1String("/"));
        // Probing succeeded under the database's home, with no failure number.
        QCOMPARE(out[0], QStringLiteral("0 %1/tmp/%2").arg(pwHome, name));
    } else {
        QCOMPARE(out[0], QStringLiteral("76 "));
    }
    // Rows that never create expect 0, through qMax of -1 and 0.
    QCOMPARE(out[1].toInt(), qMax(created, 0));
}

// A drive's root is never made: with HOME naming a missing folder neither it
// nor anything below it is created.
void TstHostPaths::homeNamingMissingFolderIsMissingDrive()
{
    TestDrive drive;
    const QString gone = drive.outside() + QStringLiteral("/gone");
    // Only the home folder changes, to a path that does not exist; the settings folders stay as
    // they were.
    drive.restart({gone, drive.userFolders().configHome, drive.userFolders().stateHome},
                  Platform::Environment::currentFolderOfProcess());
    // Each spelling reaches C:: its root with and without a backslash, a folder in it, and a path
    // with a leading backslash.
    for (const QString& path : {QStringLiteral("C:\\"), QStringLiteral("C:"),
                                QStringLiteral("C:\\a"), QStringLiteral("\\a\\b")}) {
        try {
            Platform::Fs::createFolder(drive.environment(), drive.folders(), path);
            QFAIL(qPrintable(path + QStringLiteral(" was created")));
        } catch (const Platform::FsError& e) {
            QCOMPARE(e.number(), 76);
        }
        // Checked after each attempt, so the first path that made it is the one that fails.
        QVERIFY(!QFile::exists(gone));
    }
    QVERIFY(!Platform::isDriveRoot(drive.environment(), QStringLiteral("C:\\")));
    const Platform::HostPath root =
        Platform::toHostPath(drive.environment(), QStringLiteral("C:\\"));
    QVERIFY(root.failure);
    QCOMPARE(root.failure->number, 76);
    // The cause is NoHomeFolder, not DriveNotMapped, though the number is the same 76.
    QCOMPARE(root.failure->found, Found::NoHomeFolder);
    QCOMPARE(root.failure->path, QStringLiteral("C:\\"));
}

void TstHostPaths::relativeWithoutCurrentDirectory()
{
    TestDrive drive;
    const QString cwd = drive.makeFolder("work");
    const QString old = QDir::currentPath();
    // Entering the folder and then removing it leaves the process with no current folder.
    QVERIFY(QDir::setCurrent(cwd));
    QVERIFY(QDir().rmdir(cwd));
    // Started in a folder that is gone: there is no current folder.
    QVERIFY(!Platform::Environment::currentFolderOfProcess());
    // restart reads the environment now, while there is no current folder.
    drive.restart();
    // Restored so later tests run from a real folder; the drive keeps what it read.
    QVERIFY(QDir::setCurrent(old));
    const auto probe = Platform::toHostPath(drive.environment(), "rel\\x");
    const auto create = Platform::toHostPath(drive.environment(), "rel", PathPurpose::Create);
    // A relative host path has no program path either, so the answer is empty.
    const QString back = Platform::fromHostPath(drive.environment(), "rel/x");
    QVERIFY(probe.failure && create.failure);
    QCOMPARE(probe.failure->number, 76);
    QCOMPARE(probe.failure->found, Found::NoCurrentFolder);
    QVERIFY(probe.path.isEmpty());
    QCOMPARE(create.failure->number, 76);
    QCOMPARE(create.failure->found, Found::NoCurrentFolder);
    QCOMPARE(back, QString());
}

// The folder the program was started from is kept by its path: once it is
// gone the file system answers for what was below it, as a missing path, and
// the folder itself is never made again.
void TstHostPaths::currentFolderRemovedAfterStart()
{
    TestDrive drive;
    const QString cwd = drive.makeFolder("work");
    drive.makeFolder("work/rel");
    drive.restart(drive.userFolders(), cwd);
    // Relative paths resolve against the cwd given at restart, so "rel" here is cwd/rel.
    QVERIFY(Platform::Fs::isFolder(drive.environment(), "rel"));
    QVERIFY(QDir(cwd).removeRecursively());
    QVERIFY(!Platform::Fs::exists(drive.environment(), "rel"));
    for (const QString& path :
         {QStringLiteral("rel"), QStringLiteral("rel\\x"), QStringLiteral(".")}) {
        try {
            Platform::Fs::createFolder(drive.environment(), drive.folders(), path);
            QFAIL(qPrintable(path + QStringLiteral(" was created")));
        } catch (const Platform::FsError& e) {
            QCOMPARE(e.number(), 76);
        }
    }
    QVERIFY(!QFileInfo::exists(cwd));
}

void TstHostPaths::hostNamesKeepByteOrderMark()
{
    const QString bom(QChar(0xFEFF));
    // The literal is split because "a" is a hex digit and would otherwise extend the \xBF escape.
    QCOMPARE(Platform::decodeHostName("\xEF\xBB\xBF"
                                      "a.txt"),
             bom + QStringLiteral("a.txt"));
    QCOMPARE(Platform::decodeHostName("\xEF\xBB\xBF"), bom);
    // The mark is kept wherever it stands, not only at the start.
    QCOMPARE(Platform::decodeHostName("a\xEF\xBB\xBF"), QStringLiteral("a") + bom);
}

int main(int argc, char** argv)
{
    // The helper modes are checked before QCoreApplication and Qt Test start, so a child prints
    // only its result line.
    if (argc == 3 && qstrcmp(argv[1], "--translate-child") == 0)
        return childMain(argv[2], false);
    if (argc == 3 && qstrcmp(argv[1], "--create-child") == 0)
        return childMain(argv[2], true);
    QCoreApplication app(argc, argv);
    TstHostPaths tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_host_paths.moc"
