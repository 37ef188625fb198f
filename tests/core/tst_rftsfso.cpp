#include "core/rftsfso.h"
#include "platform/fs_error.h"
#include "support/test_drive.h"

#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

QStringList toList(const std::vector<QString>& v)
{
    return QStringList(v.begin(), v.end());
}

QByteArray bytes(const char* s, qsizetype n)
{
    return QByteArray(s, n);
}

} // namespace

class TestRftsfso : public QObject {
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
    void linesAreIndependent();
    void readWholeFile_data();
    void readWholeFile();
    void failures_data();
    void failures();
};

void TestRftsfso::readLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QStringList{QString()};
    QTest::newRow("only LF") << QByteArray("\n") << QStringList{QString()};
    QTest::newRow("two breaks") << QByteArray("\r\n\r\n") << QStringList{QString(), QString()};
    QTest::newRow("no final break")
        << QByteArray("C:\\a\r\nC:\\b") << QStringList{"C:\\a", "C:\\b"};
    QTest::newRow("final break") << QByteArray("C:\\a\r\nC:\\b\r\n")
                                 << QStringList{"C:\\a", "C:\\b"};
    QTest::newRow("LF only") << QByteArray("C:\\a\nC:\\b\n") << QStringList{"C:\\a", "C:\\b"};
    QTest::newRow("mixed breaks") << QByteArray("a\nb\r\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("empty line inside") << QByteArray("a\n\nb") << QStringList{"a", "", "b"};
    QTest::newRow("spaces and tabs kept")
        << QByteArray("  \t C:\\x \t \r\n\t\r\n   ") << QStringList{"  \t C:\\x \t ", "\t", "   "};
    QTest::newRow("lone CR stays in the line")
        << QByteArray("a\rb\r\nc\r") << QStringList{"a\rb", "c\r"};
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\n") << QStringList{"a\r"};
    QTest::newRow("zero byte kept")
        << bytes("C:\\a\0b\nz", 8) << QStringList{QString::fromUtf16(u"C:\\a\u0000b", 6), "z"};
    QTest::newRow("UTF-8 mark as three characters")
        << QByteArray("\xEF\xBB\xBF"
                      "C:\\x\r\n")
        << QStringList{QString::fromUtf16(u"\u00EF\u00BB\u00BFC:\\x")};
    QTest::newRow("UTF-16 byte by byte")
        << bytes("\xFF\xFE"
                 "C\0:\0\n\0",
                 8)
        << QStringList{QString::fromUtf16(u"\u00FF\u00FEC\u0000:\u0000", 6),
                       QString::fromUtf16(u"\u0000", 1)};
    QTest::newRow("break straddling two reads") << QByteArray(256 * 1024 - 1, 'a') + "\r\nb"
                                                << QStringList{QString(256 * 1024 - 1, u'a'), "b"};
    QTest::newRow("Windows-1252 high bytes")
        << QByteArray("\x80\x81\x9F\xE9")
        << QStringList{QString::fromUtf16(u"\u20AC\u0081\u0178\u00E9")};
}

void TestRftsfso::readLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    TestDrive drive;
    QVERIFY(drive.isValid());
    drive.writeFile("list.txt", content);
    QCOMPARE(toList(RFTSFSO::ReadLines("C:\\list.txt")), lines);
}

void TestRftsfso::linesAreIndependent()
{
    TestDrive drive;
    drive.writeFile("list.txt", "C:\\a\\\r\nC:\\b\r\nC:\\c\r\n");
    std::vector<QString> lines = RFTSFSO::ReadLines("C:\\list.txt");
    QCOMPARE(lines.size(), size_t(3));
    // Each line ends where a string's text ends, as C APIs expect.
    for (const QString& line : lines)
        QCOMPARE(line.utf16()[line.size()], ushort(0));

    lines[0].chop(1);
    lines[1].append(QStringLiteral("\\more"));
    lines[2].replace(u'c', u'x');
    QCOMPARE(toList(lines), (QStringList{"C:\\a", "C:\\b\\more", "C:\\x"}));

    // A line outlives the others and can still grow.
    QString kept = RFTSFSO::ReadLines("C:\\list.txt").at(1);
    kept += QStringLiteral("\\sub");
    QCOMPARE(kept, QStringLiteral("C:\\b\\sub"));
}

void TestRftsfso::readWholeFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("pieces");

    const QByteArray full(RFTSFSO::kPieceLength, 'x');
    QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
    QTest::newRow("only a line break") << QByteArray("\r\n") << QStringList{"\r\n"};
    QTest::newRow("breaks kept as they stand")
        << QByteArray("a\r\nb\nc\r") << QStringList{"a\r\nb\nc\r"};
    QTest::newRow("exactly one piece") << full << QStringList{QString(full)};
    QTest::newRow("one character more") << full + "y" << QStringList{QString(full), "y"};
    QTest::newRow("exactly two pieces") << full + full << QStringList{QString(full), QString(full)};
    QTest::newRow("mark and zero byte kept")
        << bytes("\xEF\xBB\xBF"
                 "a\0\x80",
                 6)
        << QStringList{QString::fromUtf16(u"\u00EF\u00BB\u00BFa\u0000\u20AC", 6)};
}

void TestRftsfso::readWholeFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, pieces);
    TestDrive drive;
    QVERIFY(drive.isValid());
    drive.writeFile("list.txt", content);
    QCOMPARE(toList(RFTSFSO::ReadWholeFile("C:\\list.txt")), pieces);
}

void TestRftsfso::failures_data()
{
    QTest::addColumn<bool>("wholeFile");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");

    for (bool whole : {false, true}) {
        const char* reader = whole ? "ReadWholeFile" : "ReadLines";
        QTest::addRow("%s: missing file", reader) << whole << "missing" << 53 << "File not found";
        QTest::addRow("%s: missing folder", reader)
            << whole << "missing folder" << 76 << "Path not found";
        QTest::addRow("%s: a folder", reader)
            << whole << "folder" << 75 << "Path/File access error";
        QTest::addRow("%s: no permission", reader)
            << whole << "mode 000" << 70 << "Permission denied";
    }
}

void TestRftsfso::failures()
{
    QFETCH(bool, wholeFile);
    QFETCH(QString, kind);
    QFETCH(int, number);
    QFETCH(QString, description);
    if (kind == "mode 000" && ::geteuid() == 0)
        QSKIP("root reads a file of mode 000");

    TestDrive drive;
    QVERIFY(drive.isValid());
    QString path = "C:\\target";
    if (kind == "missing folder") {
        path = "C:\\nowhere\\list.txt";
    } else if (kind == "folder") {
        drive.makeFolder("target");
    } else if (kind == "mode 000") {
        drive.writeFile("target", "C:\\a\r\n");
        QVERIFY(QFile::setPermissions(drive.host("target"), QFile::Permissions()));
    }

    try {
        const auto result = wholeFile ? RFTSFSO::ReadWholeFile(path) : RFTSFSO::ReadLines(path);
        QFAIL(qPrintable("no failure, got " + QString::number(result.size()) + " element(s)"));
    } catch (const Platform::FsError& e) {
        QCOMPARE(e.number(), number);
        QCOMPARE(e.description(), description);
    }
}

QTEST_GUILESS_MAIN(TestRftsfso)
#include "tst_rftsfso.moc"
