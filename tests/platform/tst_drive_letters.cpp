/*
 * Checks how drive letters in program paths map to host folders through the [Drives] group of the
 * settings file. Each test builds a fresh MappedDrives, which creates a TestDrive with its folders
 * and settings file and restarts it so the environment reads the table. The tests then translate
 * paths both ways with toHostPath and fromHostPath, or create, read and list through a mapped
 * letter. Placeholders such as "<out>", "<share>" and "~" stand in both the table and the expected
 * paths and are swapped for the drive's real folders. Unusable entries are expected in the map's
 * problem list, and translating through them is expected to fail with error 76 rather than fall
 * back to another folder.
 */
#include "platform/drive_map.h"
#include "platform/file_reading.h"
#include "platform/folder_levels.h"
#include "platform/folder_listing.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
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
    // `folders` are made beside drive C: ("<out>/name") before the table is read.
    explicit MappedDrives(const QString& drives, const QStringList& folders = {})
    {
        // m_drive is already built by its member initializer here, so its outside folder is known;
        // "share" and "share/deep" are the targets of the usable entries in kDrives.
        m_share = m_drive->outside() + QStringLiteral("/share");
        QDir().mkpath(m_share + QStringLiteral("/deep"));
        // An empty spare folder, used where Z: is remapped away from the host root.
        QDir().mkpath(m_drive->outside() + QStringLiteral("/zroot"));
        for (const QString& folder : folders)
            QDir().mkpath(m_drive->outside() + u'/' + folder);
        // Written on drive C:, so a table entry naming "<home>/file.txt" points at a file rather
        // than a folder.
        m_drive->writeFile(QStringLiteral("file.txt"), "x");
        QString text = drives;
        text.replace(QLatin1String("<out>"), m_drive->outside());
        text.replace(QLatin1String("<home>"), m_drive->hostRoot());
        // The table text follows "[Drives]\n", so each of its lines, comment lines included, falls
        // inside that group.
        m_drive->writeFile(QStringLiteral(".config/Quillfen.ini"),
                           "[Brimwell]\nExtension=txt\n[Drives]\n" + text.toUtf8());
        // The settings are written before the restart so that the environment returned by env() is
        // the one that has read this table.
        m_drive->restart();
    }
    const Platform::Environment& env() const { return m_drive->environment(); }
    Platform::FolderMaker& folders() const { return m_drive->folders(); }
    // "<out>", "<share>" and "~" (drive C:) in a host path made real.
    QString host(QString path) const
    {
        path.replace(QLatin1String("<share>"), m_share);
        path.replace(QLatin1String("<out>"), m_drive->outside());
        path.replace(QLatin1String("~"), m_drive->hostRoot());
        return path;
    }

private:
    // Owned by the fixture, so each test's drive is discarded when its MappedDrives is.
    std::unique_ptr<TestDrive> m_drive = std::make_unique<TestDrive>();
    QString m_share;
};

// S and n are usable (n with a lower-case key and a trailing slash); M names a missing folder, R a
// relative path, E nothing, F a file, and "Drive" is not a single letter, so those five are the
// expected problem keys.
const QString kDrives = QStringLiteral("S=<out>/share\n"
                                       "n=<out>/share/deep/\n"
                                       "M=<out>/missing\n"
                                       "R=relative/folder\n"
                                       "E=\n"
                                       "F=<home>/file.txt\n"
                                       "Drive=<out>/share\n");

} // namespace

// Each test reads its own table through a new MappedDrives, so no mapping carries over between
// rows.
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
    void valuesReadLiterally_data();
    void valuesReadLiterally();
    void letterGivenTwiceNamedOnce();
    void manyBadKeys();
};

void TstDriveLetters::toHost_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("host"); // "" when the translation fails with 76
    // PathPurpose travels through the data table as an int and is cast back in toHost.
    const int probe = int(PathPurpose::Probe);
    const int create = int(PathPurpose::Create);
    QTest::newRow("mapped") << "S:\\a\\b" << probe << "<share>/a/b";
    QTest::newRow("lower-case letter") << "s:\\a" << create << "<share>/a";
    QTest::newRow("mapped root") << "S:" << probe << "<share>";
    // ".." cannot climb above the mapped folder: both steps stop at <share>, leaving <share>/x.
    QTest::newRow("never above its root") << "S:\\..\\..\\x" << probe << "<share>/x";
    QTest::newRow("lower-case key") << "N:\\x" << probe << "<share>/deep/x";
    // Letters with no entry of their own: C: falls to the drive's host root and Z: to the host's
    // "/".
    QTest::newRow("C: unmapped") << "C:\\a" << probe << "~/a";
    QTest::newRow("Z: unmapped") << "Z:\\tmp" << probe << "/tmp";
    // Q has no entry and is not C: or Z:, so it fails instead of falling back.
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
    // A HostPath carries either a failure or the path as local 8-bit bytes, hence decodeName
    // before comparing.
    const Platform::HostPath h = Platform::toHostPath(drives.env(), program, PathPurpose(purpose));
    if (host.isEmpty()) {
        QVERIFY(h.failure);
        QCOMPARE(h.failure->number, 76);
        // A letter that fails to translate must not count as a drive root either.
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
    // Taken before any level is created so the folder's state afterwards can be compared with it.
    const QFileInfo before(drives.host(driveFolder));
    Platform::Fs::FolderLevels levels(drives.env(), drives.folders(), program);
    // "x\y" below the letter gives two levels, each expected to fail on its own.
    QCOMPARE(levels.count(), qsizetype(2));
    for (qsizetype level = 0; level < levels.count(); ++level) {
        int error = 0;
        try {
            levels.create(level);
        } catch (const Platform::FsError& e) {
            // If create does not throw, error stays 0 and the comparison below fails.
            error = e.number();
        }
        QCOMPARE(error, 76);
    }
    const QFileInfo after(drives.host(driveFolder));
    QCOMPARE(after.exists(), before.exists());
    // For the file row the entry still exists but as a file; for the missing row nothing appears.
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
    // Both S (<share>) and n (<share>/deep) contain this path; the deeper folder is chosen and its
    // letter given upper-case.
    QTest::newRow("longest folder wins") << "<share>/deep/x"
                                         << "N:\\x";
    // "deeper" starts with the text "deep" but is not inside it, so the match must be by whole
    // folder and only S applies.
    QTest::newRow("sibling prefix") << "<share>/deeper"
                                    << "S:\\deeper";
    QTest::newRow("home") << "~/a"
                          << "C:\\a";
    // Outside every mapped folder and the home folder, the path lands on Z:, which stands for "/".
    QTest::newRow("elsewhere") << "/etc/hosts"
                               << "Z:\\etc\\hosts";
}

void TstDriveLetters::fromHost()
{
    QFETCH(QString, host);
    QFETCH(QString, program);
    MappedDrives drives(kDrives);
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host(host)), program);
    // The way back must give the same host path, so each row checks a round trip.
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), program).path),
             drives.host(host));
}

void TstDriveLetters::unusableMappingsAreNamed()
{
    MappedDrives drives(kDrives);
    QStringList problems = drives.env().drives().problemKeys();
    // Sorted because only the set of keys is asserted, not the order the map reports them in.
    problems.sort();
    QCOMPARE(problems, (QStringList{"Drive", "E", "F", "M", "R"}));
    // A missing drive's folder is never made.
    for (const QString& path : {QStringLiteral("M:\\"), QStringLiteral("M:\\a")}) {
        try {
            Platform::Fs::createFolder(drives.env(), drives.folders(), path);
            QFAIL("created");
        } catch (const Platform::FsError& e) {
            QCOMPARE(e.number(), 76);
        }
    }
    // Both the root and a folder below it were refused, and the mapped folder itself was not made.
    QVERIFY(!QFile::exists(drives.host("<out>/missing")));
}

void TstDriveLetters::mappedDrivesCAndZ()
{
    // Mapping C: and Z: explicitly replaces their defaults of host root and "/".
    MappedDrives drives(QStringLiteral("C=<out>/share\nZ=<out>/zroot\n"));
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), "C:\\a").path),
             drives.host("<share>/a"));
    // A path without a letter resolves on C:, which now points at the share.
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), "\\a").path),
             drives.host("<share>/a"));
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), "Z:\\").path),
             drives.host("<out>/zroot"));
    // The home folder follows C:'s mapping rather than the drive's host root.
    QCOMPARE(Platform::homeFolder(drives.env()), drives.host("<share>"));
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host("<share>/a")),
             QStringLiteral("C:\\a"));
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host("<out>/zroot/b")),
             QStringLiteral("Z:\\b"));
    // No drive holds the rest of the host any more.
    QCOMPARE(Platform::fromHostPath(drives.env(), drives.host("~/a")), QString());
    // With Z: mapped to zroot, "/" is no longer reachable through any letter.
    QCOMPARE(Platform::fromHostPath(drives.env(), QStringLiteral("/etc")), QString());
}

void TstDriveLetters::filesAndFoldersOnAMappedDrive()
{
    MappedDrives drives(kDrives);
    Platform::Fs::createFolder(drives.env(), drives.folders(), QStringLiteral("S:\\made"));
    QVERIFY(QFileInfo(drives.host("<share>/made")).isDir());
    QFile f(drives.host("<share>/made/list.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Program-style content with CRLF is written as raw bytes to check that readFile returns them
    // unchanged.
    f.write("C:\\a\r\n");
    f.close();
    // A lower-case letter reaches the same file as S:.
    QCOMPARE(Platform::Fs::readFile(drives.env(), QStringLiteral("s:\\made\\list.txt")),
             QByteArray("C:\\a\r\n"));
    QVERIFY(Platform::Fs::isRegularFile(drives.env(), QStringLiteral("S:\\made\\list.txt")));
    const auto entries = Platform::Fs::listFolder(drives.env(), QStringLiteral("S:\\"));
    // <share> holds only "deep" from the fixture and the newly made "made"; the test expects them
    // in that order.
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].name, QStringLiteral("deep"));
    QCOMPARE(entries[1].name, QStringLiteral("made"));
}

void TstDriveLetters::valuesReadLiterally_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("host"); // "" when the letter is not mapped
    QTest::newRow("semicolon") << "S:\\x"
                               << "<out>/a;b/x";
    QTest::newRow("comma") << "T:\\x"
                           << "<out>/c,d/x";
    QTest::newRow("quotes around, blanks inside") << "U:\\x"
                                                  << "<out>/ e f /x";
    QTest::newRow("hash, and a semicolon after a blank") << "V:\\x"
                                                         << "<out>/g#h ;/x";
    QTest::newRow("blanks around, quote inside") << "W:\\x"
                                                 << "<out>/i\"j/x";
    QTest::newRow("commented out with ;") << "X:\\x"
                                          << "";
    QTest::newRow("commented out with #") << "Y:\\x"
                                          << "";
}

// A value is the rest of its line: ';', '#', ',' and quotes inside are part
// of the folder's name; only a line that starts with ';' or '#' is a comment.
void TstDriveLetters::valuesReadLiterally()
{
    QFETCH(QString, program);
    QFETCH(QString, host);
    // T has blanks around '='; U's quotes are stripped while inner blanks stay; V and W lose
    // trailing blanks and tab but keep '#', ';' and the inner quote; X is still a comment after
    // leading blanks.
    MappedDrives drives(QStringLiteral("S=<out>/a;b\n"
                                       "T = <out>/c,d\n"
                                       "U=\"<out>/ e f \"\n"
                                       "V=<out>/g#h ; \n"
                                       "W=  <out>/i\"j\t\n"
                                       "  ; X=<out>/a;b\n"
                                       "# Y=<out>/a;b\n"),
                        {"a;b", "c,d", " e f ", "g#h ;", "i\"j"});
    // No value is rejected, and the two comment lines produce no problem.
    QCOMPARE(drives.env().drives().problemKeys(), QStringList());
    const Platform::HostPath h = Platform::toHostPath(drives.env(), program, PathPurpose::Probe);
    if (host.isEmpty()) {
        QVERIFY(h.failure);
        QCOMPARE(h.failure->number, 76);
    } else {
        QVERIFY(!h.failure);
        QCOMPARE(QFile::decodeName(h.path), drives.host(host));
    }
}

// A letter given more than once is named once; the last entry counts, or the
// upper-case one when both cases are given.
void TstDriveLetters::letterGivenTwiceNamedOnce()
{
    MappedDrives drives(QStringLiteral("S=<out>/missing\nS=<out>/share\nS=<out>/share/deep\n"
                                       "t=<out>/missing\nT=<out>/zroot\n"
                                       "U=<out>/share\nu=<out>/missing\n"
                                       "M=<out>/zroot\nM=<out>/missing\n"
                                       "Drive=<out>/a\nDrive=<out>/b\n"));
    QList<QStringList> problems;
    for (const Platform::DriveMapProblem& p : drives.env().drives().problems)
        problems.append({p.key, p.value, p.reason, p.mapped ? "mapped" : "missing"});
    const QString twice = QStringLiteral("given twice; the last one is used");
    // Expected in key order, one record per key: S given three times keeps <share>/deep; for t
    // then T the upper-case one is also the last; for U then u the earlier upper-case one wins;
    // "Drive" twice yields one record with the later value.
    QCOMPARE(problems,
             (QList<QStringList>{
                 {"Drive", drives.host("<out>/b"), "not a single drive letter", "missing"},
                 {"M", drives.host("<out>/missing"), "no such folder", "missing"},
                 {"M", drives.host("<out>/missing"), twice, "mapped"},
                 {"S", drives.host("<share>/deep"), twice, "mapped"},
                 {"T", drives.host("<out>/zroot"), twice, "mapped"},
                 {"U", drives.host("<share>"), "given twice; the upper-case one is used", "mapped"},
             }));
    const auto folder = [&drives](const char* program) {
        return QFile::decodeName(
            Platform::toHostPath(drives.env(), QString::fromLatin1(program)).path);
    };
    QCOMPARE(folder("S:\\x"), drives.host("<share>/deep/x"));
    QCOMPARE(folder("T:\\x"), drives.host("<out>/zroot/x"));
    QCOMPARE(folder("U:\\x"), drives.host("<share>/x"));
    // M's later entry counts even though it is unusable, so the earlier usable zroot entry is not
    // used.
    QCOMPARE(Platform::toHostPath(drives.env(), QStringLiteral("M:\\")).failure->number, 76);
}

// Keys that are no letter are each named once, the last value of one given
// twice; a hundred thousand of them are checked in one pass.
void TstDriveLetters::manyBadKeys()
{
    // Keys are zero-padded to six digits, so "key000000" to "key099999" are all distinct and none
    // is a single letter.
    constexpr int kCount = 100000;
    QString text;
    for (int i = 0; i < kCount; ++i)
        text += QStringLiteral("key%1=/v%1\n").arg(i, 6, 10, QLatin1Char('0'));
    // key000005 is given again at the end, and a usable S follows all the bad keys.
    text += QStringLiteral("key000005=/again\nS=<out>/share\n");
    MappedDrives drives(text);
    const QList<Platform::DriveMapProblem> problems = drives.env().drives().problems;
    // The repeated key adds no record, so there are exactly kCount problems.
    QCOMPARE(problems.size(), qsizetype(kCount));
    QCOMPARE(problems[0].key, QStringLiteral("key000000"));
    // key000005 keeps its first position at index 5 but carries its later value; its neighbour
    // keeps its own.
    QCOMPARE(problems[5].value, QStringLiteral("/again"));
    QCOMPARE(problems[6].value, QStringLiteral("/v000006"));
    QCOMPARE(problems.back().key, QStringLiteral("key099999"));
    QCOMPARE(problems.back().reason, QStringLiteral("not a single drive letter"));
    // A valid letter after a hundred thousand bad keys is still mapped.
    QCOMPARE(QFile::decodeName(Platform::toHostPath(drives.env(), QStringLiteral("S:\\x")).path),
             drives.host("<share>/x"));
}

// The tests need no GUI, so a non-GUI application runs them.
QTEST_GUILESS_MAIN(TstDriveLetters)
#include "tst_drive_letters.moc"
