#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "support/test_drive.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using Platform::PathPurpose;

namespace {

// Drive C: and a settings file with a [Drives] group, read by a fresh
// environment for this test.
class MappedDrives {
public:
    explicit MappedDrives(const QString& drives)
    {
        m_share = m_drive->outside() + QStringLiteral("/share");
        QDir().mkpath(m_share + QStringLiteral("/deep"));
        QDir().mkpath(m_drive->outside() + QStringLiteral("/zroot"));
        m_drive->writeFile(QStringLiteral("file.txt"), "x");
        QString text = drives;
        text.replace(QLatin1String("<out>"), m_drive->outside());
        text.replace(QLatin1String("<home>"), m_drive->hostRoot());
        m_drive->writeFile(QStringLiteral(".config/Quillfen.ini"),
                           "[Brimwell]\nExtension=txt\n[Drives]\n" + text.toUtf8());
        m_drive->restart();
    }
    const Platform::Environment& env() const { return m_drive->environment(); }
    // "<out>", "<share>" and "~" (drive C:) in a host path made real.
    QString host(QString path) const
    {
        path.replace(QLatin1String("<share>"), m_share);
        path.replace(QLatin1String("<out>"), m_drive->outside());
        path.replace(QLatin1String("~"), m_drive->hostRoot());
        return path;
    }

private:
    std::unique_ptr<TestDrive> m_drive = std::make_unique<TestDrive>();
    QString m_share;
};

const QString kDrives = QStringLiteral("S=<out>/share\n"
                                       "n=<out>/share/deep/\n"
                                       "M=<out>/missing\n"
                                       "R=relative/folder\n"
                                       "E=\n"
                                       "F=<home>/file.txt\n"
                                       "Drive=<out>/share\n");

} // namespace

class TstDriveLetters : public QObject {
    Q_OBJECT

private slots:
    void toHost_data();
    void toHost();
    void nothingMadeBelowUnusableDrive_data();
    void nothingMadeBelowUnusableDrive();
    void fromHost_data();
    void fromHost();
    void unusableMappingsAreNamed();
    void mappedDrivesCAndZ();
    void filesAndFoldersOnAMappedDrive();
};

void TstDriveLetters::toHost_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("host"); // "" when the translation fails with 76
    const int probe = int(PathPurpose::Probe);
    const int create = int(PathPurpose::Create);
    QTest::newRow("mapped") << "S:\\a\\b" << probe << "<share>/a/b";
    QTest::newRow("lower-case letter") << "s:\\a" << create << "<share>/a";
    QTest::newRow("mapped root") << "S:" << probe << "<share>";
    QTest::newRow("never above its root") << "S:\\..\\..\\x" << probe << "<share>/x";
    QTest::newRow("lower-case key") << "N:\\x" << probe << "<share>/deep/x";
    QTest::newRow("C: unmapped") << "C:\\a" << probe << "~/a";
    QTest::newRow("Z: unmapped") << "Z:\\tmp" << probe << "/tmp";
    QTest::newRow("unmapped letter") << "Q:\\x" << probe << "";
    QTest::newRow("missing folder, root") << "M:\\" << probe << "";
    QTest::newRow("relative value") << "R:\\x" << probe << "";
    QTest::newRow("empty value") << "E:\\x" << probe << "";
    QTest::newRow("a file, root") << "F:" << probe << "";
}

void TstDriveLetters::toHost()
{
    QFETCH(QString, program);
    QFETCH(int, purpose);
    QFETCH(QString, host);
    MappedDrives drives(kDrives);
    const Platform::HostPath h = Platform::toHostPath(drives.env(), program, PathPurpose(purpose));
    if (host.isEmpty()) {
        QVERIFY(h.failure);
        QCOMPARE(h.failure->number, 76);
        QVERIFY(!Platform::isDriveRoot(drives.env(), program));
    } else {
        QVERIFY(!h.failure);
        QCOMPARE(QFile::decodeName(h.path), drives.host(host));
    }
}

// A drive whose folder is missing or a file: every level of a folder below
// it fails as a missing path, and its folder is never made.
void TstDriveLetters::nothingMadeBelowUnusableDrive_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("driveFolder");
    QTest::newRow("missing folder") << "M:\\x\\y"
                                    << "<out>/missing";
    QTest::newRow("a file") << "F:\\x\\y"
                            << "~/file.txt";
}

void TstDriveLetters::nothingMadeBelowUnusableDrive()
{
    QFETCH(QString, program);
    QFETCH(QString, driveFolder);
    MappedDrives drives(kDrives);
    const QFileInfo before(drives.host(driveFolder));
    Platform::Fs::FolderLevels levels(program);
    QCOMPARE(levels.count(), qsizetype(2));
    for (qsizetype level = 0; level < levels.count(); ++level) {
        int error = 0;
        try {
            levels.create(level);
        } catch (const Platform::FsError& e) {
            error = e.number();
        }
        QCOMPARE(error, 76);
    }
    const QFileInfo after(drives.host(driveFolder));
    QCOMPARE(after.exists(), before.exists());
    QCOMPARE(after.isDir(), false);
}

void TstDriveLetters::fromHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("program");
    QTest::newRow("under a mapped folder") << "<share>/a/b.txt"
                                           << "S:\\a\\b.txt";
    QTest::newRow("the mapped folder") << "<share>"
                                       << "S:\\";
    QTest::newRow("longest folder wins") << "<share>/deep/x"
                                         << "N:\\x";
    QTest::newRow("sibling prefix") << "<share>/deeper"
                                    << "S:\\deeper";
    QTest::newRow("home") << "~/a"
                          << "C:\\a";
    QTest::newRow("elsewhere") << "/etc/hosts"
                               << "Z:\\etc\\hosts";
}

void TstDriveLetters::fromHost()
{
    QFETCH(QString, host);
    QFETCH(QString, program);
    MappedDrives drives(kDrives);
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host(host)), program);
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), program).path),
             drives.host(host));
}

void TstDriveLetters::unusableMappingsAreNamed()
{
    MappedDrives drives(kDrives);
    QStringList problems = drives.env().drives().problemKeys();
    problems.sort();
    QCOMPARE(problems, (QStringList{"Drive", "E", "F", "M", "R"}));
    // A missing drive's folder is never made.
    for (const QString& path : {QStringLiteral("M:\\"), QStringLiteral("M:\\a")}) {
        try {
            Platform::Fs::createFolder(path);
            QFAIL("created");
        } catch (const Platform::FsError& e) {
            QCOMPARE(e.number(), 76);
        }
    }
    QVERIFY(!QFile::exists(drives.host("<out>/missing")));
}

void TstDriveLetters::mappedDrivesCAndZ()
{
    MappedDrives drives(QStringLiteral("C=<out>/share\nZ=<out>/zroot\n"));
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), "C:\\a").path),
             drives.host("<share>/a"));
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), "\\a").path),
             drives.host("<share>/a"));
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), "Z:\\").path),
             drives.host("<out>/zroot"));
    QCOMPARE(Platform::homeFolder(drives.env()), drives.host("<share>"));
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host("<share>/a")),
             QStringLiteral("C:\\a"));
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host("<out>/zroot/b")),
             QStringLiteral("Z:\\b"));
    // No drive holds the rest of the host any more.
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host("~/a")), QString());
    QCOMPARE(Platform::fromHostPath(drives.env(), QStringLiteral("/etc")), QString());
}

void TstDriveLetters::filesAndFoldersOnAMappedDrive()
{
    MappedDrives drives(kDrives);
    Platform::Fs::createFolder(QStringLiteral("S:\\made"));
    QVERIFY(QFileInfo(drives.host("<share>/made")).isDir());
    QFile f(drives.host("<share>/made/list.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("C:\\a\r\n");
    f.close();
    QCOMPARE(Platform::Fs::readFile(QStringLiteral("s:\\made\\list.txt")), QByteArray("C:\\a\r\n"));
    QVERIFY(Platform::Fs::isRegularFile(QStringLiteral("S:\\made\\list.txt")));
    const auto entries = Platform::Fs::listFolder(QStringLiteral("S:\\"));
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].name, QStringLiteral("deep"));
    QCOMPARE(entries[1].name, QStringLiteral("made"));
}

QTEST_GUILESS_MAIN(TstDriveLetters)
#include "tst_drive_letters.moc"
