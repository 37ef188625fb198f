#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "support/test_drive.h"

#include <QDir>
#include <QFile>
#include <QtTest>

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
};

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
    QTest::newRow("doubled after drive") << "C:\\\\sub\\" << probe << "~/sub";
    QTest::newRow("drive-relative") << "C:ab" << probe << "~/ab";
    QTest::newRow("one leading backslash") << "\\x\\y" << probe << "~/x/y";
    QTest::newRow("drive Z") << "Z:\\tmp\\x" << probe << "/tmp/x";
    QTest::newRow("Z root") << "Z:\\" << probe << "/";
    QTest::newRow("forward slashes") << "C:/a/b" << probe << "~/a/b";
    QTest::newRow("dot segments") << "C:\\a\\.\\b\\..\\c" << probe << "~/a/c";
    QTest::newRow("dot-dot above root") << "C:\\..\\..\\x" << probe << "~/x";
    QTest::newRow("Z dot-dot above root") << "Z:\\..\\etc" << probe << "/etc";
    QTest::newRow("probe keeps trailing dot") << "C:\\a.\\b " << probe << "~/a./b ";
    QTest::newRow("create drops trailing dots and blanks") << "C:\\a. \\b.." << create << "~/a/b";
    QTest::newRow("create keeps inner dots") << "C:\\v1.2\\x" << create << "~/v1.2/x";
    QTest::newRow("probe keeps odd host names") << "Z:\\tmp\\a*b" << probe << "/tmp/a*b";
}

void TstHostPaths::toHost()
{
    QFETCH(QString, program);
    QFETCH(int, purpose);
    QFETCH(QString, host);
    TestDrive drive;
    host.replace(QLatin1String("~"), drive.hostRoot());
    const Platform::HostPath h = Platform::toHostPath(program, PathPurpose(purpose));
    QCOMPARE(h.error, 0);
    QCOMPARE(QFile::decodeName(h.path), host);
}

void TstHostPaths::failures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("error");
    const int probe = int(PathPurpose::Probe);
    const int create = int(PathPurpose::Create);
    QTest::newRow("empty") << "" << probe << 76;
    QTest::newRow("missing drive") << "Q:\\x" << probe << 76;
    QTest::newRow("missing drive create") << "D:\\x" << create << 76;
    QTest::newRow("UNC") << "\\\\server\\share\\x" << probe << 68;
    QTest::newRow("UNC create") << "\\\\server\\share" << create << 68;
    QTest::newRow("star") << "C:\\a*b" << create << 52;
    QTest::newRow("bar in parent") << "C:\\a|b\\c" << create << 52;
    QTest::newRow("colon inside") << "C:\\a:b" << create << 52;
    QTest::newRow("control character") << QString("C:\\a") + QChar(9) + "b" << create << 52;
    QTest::newRow("quote") << "C:\\\"a\"" << create << 52;
    QTest::newRow("NUL probe") << QString("C:\\a") + QChar(0) + "/etc" << probe << 52;
}

void TstHostPaths::failures()
{
    QFETCH(QString, program);
    QFETCH(int, purpose);
    QFETCH(int, error);
    TestDrive drive;
    QCOMPARE(Platform::toHostPath(program, PathPurpose(purpose)).error, error);
    try {
        Platform::hostPathOrThrow(program, PathPurpose(purpose));
        QFAIL("no exception");
    } catch (const Platform::FsError& e) {
        QCOMPARE(e.number(), error);
    }
}

void TstHostPaths::relativeStaysUnderCurrentDirectory()
{
    TestDrive drive;
    const QString cwd = drive.makeFolder("work");
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd);
    const auto a = Platform::toHostPath("rel\\x");
    const auto b = Platform::toHostPath("..\\..\\up", PathPurpose::Create);
    QDir::setCurrent(old);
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
    QTest::newRow("home's sibling prefix") << "~x/y"
                                           << "Z:\\~x\\y";
    QTest::newRow("backslash in a name") << "/tmp/a\\b"
                                         << "";
}

void TstHostPaths::fromHost()
{
    QFETCH(QString, host);
    QFETCH(QString, program);
    TestDrive drive;
    if (host == "~x/y") {
        host = drive.hostRoot() + "x/y";
        program = "Z:" + QString(drive.hostRoot() + "x/y").replace('/', '\\');
    } else {
        host.replace(QLatin1String("~"), drive.hostRoot());
    }
    QCOMPARE(Platform::fromHostPath(host), program);
    if (!program.isEmpty()) {
        // And back again.
        QCOMPARE(QFile::decodeName(Platform::toHostPath(program).path), QDir::cleanPath(host));
    }
}

void TstHostPaths::driveRoots_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("root");
    QTest::newRow("C:\\") << "C:\\" << true;
    QTest::newRow("C:") << "C:" << true;
    QTest::newRow("C:\\\\") << "C:\\\\" << true;
    QTest::newRow("z:\\") << "z:\\" << true;
    QTest::newRow("folder") << "C:\\a" << false;
    QTest::newRow("missing drive") << "Q:\\" << false;
    QTest::newRow("relative") << "a" << false;
}

void TstHostPaths::driveRoots()
{
    QFETCH(QString, program);
    QFETCH(bool, root);
    TestDrive drive;
    QCOMPARE(Platform::isDriveRoot(program), root);
}

QTEST_GUILESS_MAIN(TstHostPaths)
#include "tst_host_paths.moc"
