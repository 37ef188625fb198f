#include "core/path_helpers.h"
#include "platform/path_probes.h"
#include "support/test_drive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

class TstPathHelpers : public QObject {
    Q_OBJECT

private slots:
    void probes_data();
    void probes();
    void makeFolderTree_data();
    void makeFolderTree();
    void makeFolderTreeLongPartFails();
    void makeFolderTreeManyLevels();
    void collapseBackslashes_data();
    void collapseBackslashes();
    void isNonNumeric_data();
    void isNonNumeric();
};

// The drive holds C:\dir (folder) and C:\file (file).
void TstPathHelpers::probes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder") << "C:\\dir" << true << true;
    QTest::newRow("folder, trailing backslash") << "C:\\dir\\" << true << true;
    QTest::newRow("file") << "C:\\file" << true << false;
    QTest::newRow("missing") << "C:\\nope" << false << false;
    // A path that goes through a file counts as missing and as no folder, the same answer as a
    // name that is absent.
    QTest::newRow("through a file") << "C:\\file\\x" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("missing drive") << "M:\\dir" << false << false;
    QTest::newRow("UNC") << "\\\\server\\share" << false << false;
    QTest::newRow("invalid name") << "C:\\a<b" << false << false;
    // The drive's root answers as an existing folder, unlike a missing drive letter or a UNC
    // share, which both answer as absent.
    QTest::newRow("drive root") << "C:\\" << true << true;
}

void TstPathHelpers::probes()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QFETCH(bool, folder);
    TestDrive drive;
    drive.makeFolder("dir");
    drive.writeFile("file", "x");
    QCOMPARE(Platform::Fs::exists(drive.environment(), path), exists);
    QCOMPARE(Platform::Fs::isFolder(drive.environment(), path), folder);
}

// created: the folders below C:\ afterwards, sorted, beside "dir" and "file".
void TstPathHelpers::makeFolderTree_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("created");
    QTest::newRow("three missing levels")
        << "C:\\a\\b\\c" << true << QStringList{"a", "a/b", "a/b/c"};
    QTest::newRow("existing folder") << "C:\\dir" << true << QStringList{};
    QTest::newRow("file in the way") << "C:\\file\\x" << false << QStringList{};
    // These rows expect success while nothing is made, not even the missing parent C:\new of the
    // second row.
    QTest::newRow("invalid name, parent present") << "C:\\dir\\a*b" << true << QStringList{};
    QTest::newRow("invalid name, parent missing") << "C:\\new\\a|b" << true << QStringList{};
    QTest::newRow("missing drive") << "Q:\\a\\b" << false << QStringList{};
    QTest::newRow("empty path") << "" << false << QStringList{};
    // A lone backslash and a UNC path also report success and make nothing.
    QTest::newRow("lone backslash") << "\\" << true << QStringList{};
    QTest::newRow("UNC") << "\\\\server\\share\\a" << true << QStringList{};
    QTest::newRow("trailing backslash") << "C:\\t\\" << true << QStringList{"t"};
    // Dot-dot above the root stays at C:\, so only "up" is made, inside the drive.
    QTest::newRow("dot-dot stays on the drive") << "C:\\..\\..\\up" << true << QStringList{"up"};
    // The trailing dot of "v." and the trailing space of "w " are dropped, so the folders made are
    // v and v/w.
    QTest::newRow("trailing dots dropped") << "C:\\v.\\w " << true << QStringList{"v", "v/w"};
    QTest::newRow("runs of backslashes")
        << "C:\\\\\\m\\\\\\\\n\\\\" << true << QStringList{"m", "m/n"};
    QTest::newRow("rooted without a drive") << "\\r\\s" << true << QStringList{"r", "r/s"};
    QTest::newRow("the drive's root") << "C:\\" << true << QStringList{};
    // h is never made: the dot-dot cancels it before any level is created.
    QTest::newRow("dot-dot below a missing level")
        << "C:\\g\\h\\..\\i" << true << QStringList{"g", "g/i"};
    // A name part the host cannot hold: no parent is made for it.
    QTest::newRow("part of 256 bytes")
        << "C:\\p\\q\\" + QString(256, u'n') << true << QStringList{};
    // 128 characters of two bytes each are 256 bytes, one more than the 255-byte part the next row
    // shows is made, so neither p nor q is made.
    QTest::newRow("part of 128 two-byte characters")
        << "C:\\p\\" + QString(128, QChar(0xe9)) + "\\q" << true << QStringList{};
    QTest::newRow("part of 255 bytes")
        << "C:\\p\\" + QString(255, u'n') << true << QStringList{"p", "p/" + QString(255, u'n')};
}

void TstPathHelpers::makeFolderTree()
{
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(QStringList, created);
    TestDrive drive;
    drive.makeFolder("dir");
    drive.writeFile("file", "x");
    const QString outside = drive.outside();
    // Taken before the call and compared at the end, so a path that escaped the drive would show
    // as a new entry here.
    const QStringList outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::Hidden);

    QCOMPARE(Main::MakeFolderTree(drive.context(), path), result);

    QStringList found;
    // Only folders are listed, so "file" never appears; removing "dir" leaves just what the call
    // made.
    QDirIterator it(drive.hostRoot(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(drive.hostRoot()).relativeFilePath(it.next());
    found.removeAll("dir");
    found.sort();
    QCOMPARE(found, created);
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden), outsideBefore);
}

void TstPathHelpers::makeFolderTreeLongPartFails()
{
    TestDrive drive;
    std::optional<Platform::FsFailure> failure;
    // The optional failure is filled in when a part is too long; the test checks its text, its
    // kind, and that the parent p was not made first.
    Main::MakeFolderTree(drive.context(), "C:\\p\\" + QString(300, u'n'), &failure);
    QVERIFY(failure);
    QCOMPARE(failure->description(), QStringLiteral("Path/File access error"));
    QCOMPARE(failure->found, Platform::Found::NameTooLong);
    QVERIFY(!QFileInfo::exists(drive.hostRoot() + "/p"));
}

void TstPathHelpers::makeFolderTreeManyLevels()
{
    // Far more levels than the host allows in one path: must end quickly,
    // not overflow the stack, and make no parents for a folder that cannot be.
    TestDrive drive;
    QString path = "C:";
    for (int i = 0; i < 200000; ++i)
        path += "\\a";
    // Success is still reported although nothing is made, as with the invalid-name rows.
    QVERIFY(Main::MakeFolderTree(drive.context(), path));
    QVERIFY(!drive.exists("a"));
    // Deep but within the limit: every level is made.
    QString deep = "C:";
    // A thousand one-letter levels, unlike the 200000 above, are expected to be made all the way
    // down.
    for (int i = 0; i < 1000; ++i)
        deep += "\\b";
    QVERIFY(Main::MakeFolderTree(drive.context(), deep));
    QVERIFY(Platform::Fs::isFolder(drive.environment(), deep));
}

void TstPathHelpers::collapseBackslashes_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Inside a path each run of backslashes halves, rounding up: two become one, three and four
    // become two.
    QTest::newRow("doubled") << "C:\\\\a\\\\b"
                             << "C:\\a\\b";
    QTest::newRow("three") << "C:\\a\\\\\\b"
                           << "C:\\a\\\\b";
    QTest::newRow("four") << "C:\\a\\\\\\\\b"
                          << "C:\\a\\\\b";
    // A leading run ends as exactly two backslashes: two stay two, four and five become two, and
    // even a single one becomes two.
    QTest::newRow("UNC") << "\\\\server\\\\share\\\\x"
                         << "\\\\server\\share\\x";
    QTest::newRow("four leading") << "\\\\\\\\server\\x"
                                  << "\\\\server\\x";
    QTest::newRow("one leading") << "\\x"
                                 << "\\\\x";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only backslashes") << "\\\\\\\\\\"
                                      << "\\\\";
    QTest::newRow("single") << "\\"
                            << "\\\\";
    QTest::newRow("root pair") << "C:\\\\sub\\b.txt"
                               << "C:\\sub\\b.txt";
    QTest::newRow("untouched") << "C:\\a\\b"
                               << "C:\\a\\b";
}

void TstPathHelpers::collapseBackslashes()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Main::CollapseBackslashes(in), out);
}

void TstPathHelpers::isNonNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("nonNumeric");
    // Empty text counts as non-numeric; of the rows, only the ASCII digits 0 and 9 count as
    // numeric, and an Arabic-Indic digit does not.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("letter") << "C" << true;
    QTest::newRow("hash") << "#" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("nine") << "9" << false;
    QTest::newRow("blank") << " " << true;
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0661)) << true;
}

void TstPathHelpers::isNonNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, nonNumeric);
    QCOMPARE(Main::IsNonNumeric(text), nonNumeric);
}

QTEST_GUILESS_MAIN(TstPathHelpers)
#include "tst_path_helpers.moc"
