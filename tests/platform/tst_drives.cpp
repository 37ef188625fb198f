// What a drive's file system does, found on real file systems of the kinds
// users have: tmpfs and ext4 as Linux keeps names, exFAT and FAT sticks as
// Windows does, through their FUSE drivers.
#include "core/run_context.h"
#include "platform/drives.h"
#include "store/drive_map_reading.h"
#include "support/mounted_drive.h"
#include "support/test_drive.h"

#include <QDir>
#include <QtTest>

using Kind = MountedDrive::Kind;
using Platform::NameUnit;

Q_DECLARE_METATYPE(MountedDrive::Kind)
Q_DECLARE_METATYPE(Platform::NameUnit)

class TestDrives : public QObject {
    Q_OBJECT
private slots:
    void facts_data();
    void facts();
    void lettersOnOneMountShareWhatWasFound();
    void missingDriveHasNoFileSystem();
};

void TestDrives::facts_data()
{
    QTest::addColumn<Kind>("kind");
    // A folder in the drive's root gives the case look-up a name to try;
    // without one the file system's kind decides.
    QTest::addColumn<bool>("withAFolder");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("foldsCase");
    QTest::addColumn<NameUnit>("unit");
    QTest::addColumn<bool>("windowsNames");
    QTest::addColumn<bool>("stableNodes");
    QTest::addColumn<bool>("birthTime");
    QTest::newRow("tmpfs") << Kind::Tmpfs << true << "tmpfs" << false << NameUnit::Bytes << false
                           << true << true;
    QTest::newRow("ext4") << Kind::Ext4 << true << "ext4" << false << NameUnit::Bytes << false
                          << true << true;
    QTest::newRow("exFAT") << Kind::ExFat << true << "fuseblk" << true << NameUnit::Utf16Units
                           << true << false << false;
    QTest::newRow("exFAT, empty") << Kind::ExFat << false << "fuseblk" << true
                                  << NameUnit::Utf16Units << true << false << false;
    QTest::newRow("FAT") << Kind::Fat << true << "fuse.fusefat" << true << NameUnit::Utf16Units
                         << true << false << false;
}

void TestDrives::facts()
{
    QFETCH(Kind, kind);
    QFETCH(bool, withAFolder);
    const MountedDrive drive(kind);
    if (!drive.isMounted())
        QSKIP(qPrintable(drive.whyNot()));
    if (withAFolder)
        QVERIFY(QDir(drive.root()).mkdir(QStringLiteral("Projects")));
    const auto listing = [&] {
        return QDir(drive.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList before = listing();

    const std::optional<Platform::FileSystemFacts> facts =
        Platform::probeFileSystem(QFile::encodeName(drive.root()));
    QVERIFY(facts);
    QTEST(facts->type, "type");
    QCOMPARE(facts->mountPoint, QFile::encodeName(QDir(drive.root()).canonicalPath()));
    QVERIFY(facts->mountId != 0);
    QTEST(facts->foldsCase, "foldsCase");
    QCOMPARE(facts->nameMax, qsizetype(255));
    QTEST(facts->nameUnit, "unit");
    QTEST(facts->windowsNames, "windowsNames");
    QTEST(facts->stableNodes, "stableNodes");
    QTEST(facts->givesBirthTime, "birthTime");
    // The look-up is harmless: nothing was made or changed.
    QCOMPARE(listing(), before);
}

// Two letters on one stick are one file system: both get what was found,
// and the drive's own letter stays apart.
void TestDrives::lettersOnOneMountShareWhatWasFound()
{
    const MountedDrive stick(Kind::ExFat);
    if (!stick.isMounted())
        QSKIP(qPrintable(stick.whyNot()));
    QVERIFY(QDir(stick.root()).mkpath(QStringLiteral("a/Sub")));
    QVERIFY(QDir(stick.root()).mkpath(QStringLiteral("b")));
    TestDrive home;
    home.writeFile(QStringLiteral(".config/Quillfen.ini"),
                   "[Drives]\nS=" + QFile::encodeName(stick.root()) +
                       "/a\nT=" + QFile::encodeName(stick.root()) + "/b\n");
    home.restart();
    const Core::RunContext context = home.context();
    const Platform::Drive& s = context.drives->drive(u'S');
    const Platform::Drive& t = context.drives->drive(u'T');
    const Platform::Drive& c = context.drives->drive(u'C');
    QVERIFY(s.fileSystem && t.fileSystem && c.fileSystem);
    QCOMPARE(s.fileSystem->mountId, t.fileSystem->mountId);
    QVERIFY(s.fileSystem->foldsCase && t.fileSystem->foldsCase);
    QVERIFY(c.fileSystem->mountId != s.fileSystem->mountId);
    QCOMPARE(s.hostFolder, stick.root() + QLatin1String("/a"));
    // Asked again, the same drive, not a new probe.
    QCOMPARE(&context.drives->drive(u'S'), &s);
}

void TestDrives::missingDriveHasNoFileSystem()
{
    TestDrive home;
    const Core::RunContext context = home.context();
    const Platform::Drive& q = context.drives->drive(u'Q');
    QCOMPARE(q.letter, u'Q');
    QVERIFY(q.hostFolder.isEmpty());
    QVERIFY(!q.fileSystem);
    QVERIFY(!context.drives->drive(u'a').fileSystem);
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
