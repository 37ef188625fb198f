/*
 * Checks the list-file reader against files of given bytes. Each row writes a file on a fresh
 * TestDrive, then holds readLineStrings and RFTSFSO::ReadLines against the expected lines, and
 * RFTSFSO::ReadWholeFile against the expected pieces of kPieceLength characters. The readLines
 * rows run both readers on the same bytes and rejoin the whole-file pieces through splitAtBreaks,
 * so the two must decode every line alike. No state passes between rows, since each builds its own
 * drive. The failure rows expect a Platform::FsError with a given number and description from
 * either reader.
 */
#include "core/rftsfso.h"
#include "platform/fs_error.h"
#include "support/read_lines.h"
#include "support/test_drive.h"

#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

// Copies the reader's vector into a QStringList so it can be compared with the QStringList data
// columns.
QStringList toList(const std::vector<QString>& v)
{
    return QStringList(v.begin(), v.end());
}

// Takes an explicit length because several literals here hold zero bytes, where the one-argument
// QByteArray constructor would stop.
QByteArray bytes(const char* s, qsizetype n)
{
    return QByteArray(s, n);
}

// The text split where the run splits it: at CR LF, LF and a lone CR, with no
// empty line after a final break.
QStringList splitAtBreaks(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            // A CR followed by LF is one break, so the LF is skipped and does not end a second,
            // empty line; "a\n\rb" still gives a, "", b because the LF comes first.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(line);
            line.clear();
        } else {
            line.append(text[i]);
        }
    }
    // A final break leaves line empty and adds nothing more, but text with no characters still
    // yields one empty line, matching the reader's result for an empty file.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// The text cut into the pieces the reader returns.
QStringList piecesOf(const QString& text)
{
    QStringList pieces;
    // The last piece holds whatever is left. Empty text gives no pieces at all, unlike the
    // reader's single empty piece for an empty file, so this is only used on non-empty text.
    for (qsizetype at = 0; at < text.size(); at += RFTSFSO::kPieceLength)
        pieces << text.mid(at, RFTSFSO::kPieceLength);
    return pieces;
}

} // namespace

class TestRftsfso : public QObject {
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
    void linesSurviveMoves();
    void readWholeFile_data();
    void readWholeFile();
    void firstPieceOfAHugeFile();
    void cutLineLongerThanTheReadOn();
    void failures_data();
    void failures();
};

void TestRftsfso::readLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    // An empty file reads as one empty line, not as no lines; a file holding only one break gives
    // the same.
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
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r\nc\r") << QStringList{"a", "b", "c"};
    QTest::newRow("CR alone throughout")
        << QByteArray("C:\\a\rC:\\b\rC:\\c") << QStringList{"C:\\a", "C:\\b", "C:\\c"};
    QTest::newRow("only CR") << QByteArray("\r") << QStringList{QString()};
    // The first CR ends "a", the CR LF pair then ends an empty line, and nothing follows it.
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\n") << QStringList{"a", ""};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    // Length 8 keeps the zero byte in the content; the expected line carries it as U+0000, with an
    // explicit length of 6.
    QTest::newRow("zero byte kept")
        << bytes("C:\\a\0b\nz", 8) << QStringList{QString::fromUtf16(u"C:\\a\u0000b", 6), "z"};
    // A line that starts with the three mark bytes comes back byte by byte, one character per
    // byte, though the bytes are valid UTF-8; the same bytes later inside a UTF-8 line decode to
    // U+FEFF, as a later row shows.
    QTest::newRow("UTF-8 mark as three characters")
        << QByteArray("\xEF\xBB\xBF"
                      "C:\\x\r\n")
        << QStringList{QString::fromUtf16(u"\u00EF\u00BB\u00BFC:\\x")};
    // UTF-16 is not recognised as such: the LF byte splits the file, the zero bytes stay as
    // U+0000, and the second line is the single zero byte after the LF.
    QTest::newRow("UTF-16 byte by byte")
        << bytes("\xFF\xFE"
                 "C\0:\0\n\0",
                 8)
        << QStringList{QString::fromUtf16(u"\u00FF\u00FEC\u0000:\u0000", 6),
                       QString::fromUtf16(u"\u0000", 1)};
    // With 256 KiB minus one 'a', the CR is the last byte of the first 256 KiB and the LF the
    // first byte after it; the pair must still count as one break.
    QTest::newRow("break straddling two reads") << QByteArray(256 * 1024 - 1, 'a') + "\r\nb"
                                                << QStringList{QString(256 * 1024 - 1, u'a'), "b"};
    // Bytes that are not valid UTF-8 make the line decode as Windows-1252: 0x80 becomes the euro
    // sign and 0x9F becomes U+0178, while 0x81, which has no character there, maps to U+0081.
    QTest::newRow("Windows-1252 high bytes")
        << QByteArray("\x80\x81\x9F\xE9")
        << QStringList{QString::fromUtf16(u"\u20AC\u0081\u0178\u00E9")};
    QTest::newRow("UTF-8") << QByteArray("C:\\Caf\xC3\xA9\\\xE2\x82\xAC\\\xF0\x9F\x98\x80\r\n")
                           << QStringList{QString::fromUtf16(u"C:\\Caf\u00E9\\\u20AC\\\U0001F600")};
    // The encoding is chosen per line. The first line is UTF-8 and the second falls back to
    // Windows-1252, so both give é. The third mixes both forms, so it is invalid as a whole and
    // comes out byte by byte.
    QTest::newRow("each line decided on its own")
        << QByteArray("C:\\Caf\xC3\xA9\r\nC:\\Caf\xE9\nC:\\Caf\xC3\xA9\xE9")
        << QStringList{QString::fromUtf16(u"C:\\Caf\u00E9"), QString::fromUtf16(u"C:\\Caf\u00E9"),
                       QString::fromUtf16(u"C:\\Caf\u00C3\u00A9\u00E9")};
    // The UTF-8 check is strict: the overlong form and the encoded surrogate both fail, so these
    // lines fall back to byte-by-byte decoding.
    QTest::newRow("overlong form is not UTF-8")
        << QByteArray("\xC0\xAF") << QStringList{QString::fromUtf16(u"\u00C0\u00AF")};
    QTest::newRow("surrogate is not UTF-8")
        << QByteArray("\xED\xA0\x80") << QStringList{QString::fromUtf16(u"\u00ED\u00A0\u20AC")};
    QTest::newRow("mark on a later line kept as three characters")
        << QByteArray("C:\\a\n\xEF\xBB\xBF\xC3\xA9")
        << QStringList{"C:\\a", QString::fromUtf16(u"\u00EF\u00BB\u00BF\u00C3\u00A9")};
    QTest::newRow("mark inside a UTF-8 line kept")
        << QByteArray("a\xEF\xBB\xBF") << QStringList{QString::fromUtf16(u"a\uFEFF")};
    // The CR is the last byte of the block and the next byte is not LF, so the lone CR alone must
    // end the line without swallowing the "b".
    QTest::newRow("lone CR ending a read") << QByteArray(256 * 1024 - 1, 'a') + "\rb"
                                           << QStringList{QString(256 * 1024 - 1, u'a'), "b"};
    // The line is over 600 KiB, longer than two 256 KiB blocks, and ends in a two-byte character;
    // it is still decoded as UTF-8 as a whole.
    QTest::newRow("UTF-8 line longer than two reads")
        << QByteArray(600 * 1024, 'a') + "\xC3\xA9\r\nb"
        << QStringList{QString(600 * 1024, u'a') + QChar(0xE9), "b"};
    // The only non-ASCII byte of the long second line lies past the first 256 KiB, yet the
    // fallback still covers that whole line.
    QTest::newRow("Windows-1252 line longer than a read, after a short one")
        << "C:\\x\n" + QByteArray(300 * 1024, 'a') + "\xE9"
        << QStringList{"C:\\x", QString(300 * 1024, u'a') + QChar(0xE9)};
    // The two bytes of é lie on either side of the block edge; decoding must join them rather than
    // fall back.
    QTest::newRow("UTF-8 line straddling two reads")
        << QByteArray(256 * 1024 - 1, 'a') + "\xC3\xA9\nb"
        << QStringList{QString(256 * 1024 - 1, u'a') + QChar(0xE9), "b"};
}

void TestRftsfso::readLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    TestDrive drive;
    QVERIFY(drive.isValid());
    // The file is written at the drive's root, which the reader reaches as C:\list.txt.
    drive.writeFile("list.txt", content);
    QCOMPARE(toList(readLineStrings(drive.environment(), "C:\\list.txt")), lines);
    // The preview's reader decodes each line the same way.
    QCOMPARE(
        splitAtBreaks(
            toList(RFTSFSO::ReadWholeFile(drive.environment(), "C:\\list.txt")).join(QString())),
        lines);
}

void TestRftsfso::linesSurviveMoves()
{
    TestDrive drive;
    // The trailing backslash on the first line must come back unchanged, as the first expected
    // entry shows.
    drive.writeFile("list.txt", "C:\\a\\\r\nC:\\b\r\nC:\\c\r\n");
    const QStringList expected{"C:\\a\\", "C:\\b", "C:\\c"};
    // Each view is copied out with toString before the list is returned.
    auto viewsOf = [](const RFTSFSO::ListFileLines& file) {
        QStringList out;
        for (qsizetype i = 0; i < file.size(); ++i)
            out.append(file.at(i).toString());
        return out;
    };
    // The views point into the object's text, which a move must carry along.
    RFTSFSO::ListFileLines read = RFTSFSO::ReadLines(drive.environment(), "C:\\list.txt");
    // Move construction: viewsOf then reads only the moved-to object.
    RFTSFSO::ListFileLines moved(std::move(read));
    QCOMPARE(viewsOf(moved), expected);
    RFTSFSO::ListFileLines assigned;
    assigned = std::move(moved);
    QCOMPARE(viewsOf(assigned), expected);

    // A line copied out outlives the file's text and can still grow.
    QString kept = RFTSFSO::ReadLines(drive.environment(), "C:\\list.txt").at(1).toString();
    // The temporary ListFileLines is destroyed at the end of the previous statement, so this
    // append and comparison pass only if toString gave an independent string.
    kept += QStringLiteral("\\sub");
    QCOMPARE(kept, QStringLiteral("C:\\b\\sub"));
}

void TestRftsfso::readWholeFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("pieces");

    // ASCII bytes decode one character each, so this is exactly one piece of text.
    const QByteArray full(RFTSFSO::kPieceLength, 'x');
    // Unlike piecesOf, an empty file gives one empty piece.
    QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
    QTest::newRow("only a line break") << QByteArray("\r\n") << QStringList{"\r\n"};
    // Pieces keep the line breaks as they are, so joining the pieces rebuilds the file's text
    // exactly.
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
    // The lone CR separates two lines for decoding: the first is UTF-8 and the second is
    // Windows-1252. Both come out as é in one piece, with the CR kept.
    QTest::newRow("lone CR between UTF-8 and Windows-1252 lines")
        << QByteArray("\xC3\xA9\r\xE9") << QStringList{QString::fromUtf16(u"\u00E9\r\u00E9")};
    // Pieces are cut by characters, not bytes: kPieceLength - 1 'x' plus the two-byte é make
    // exactly kPieceLength characters, so "y" starts the second piece.
    QTest::newRow("pieces counted in decoded characters")
        << QByteArray(RFTSFSO::kPieceLength - 1, 'x') + "\xC3\xA9y"
        << QStringList{QString(RFTSFSO::kPieceLength - 1, u'x') + QChar(0xE9), "y"};
    // Longer than the bytes the first piece may need: the preview's read
    // stops inside the line.
    QTest::newRow("long UTF-8 line, cut inside a character")
        << QByteArray("\xC3\xA9").repeated(100000)
        << QStringList{QString(RFTSFSO::kPieceLength, QChar(0xE9)),
                       QString(100000 - RFTSFSO::kPieceLength, QChar(0xE9))};
    // 70000 euro signs are 210000 bytes, yet the first piece is still exactly kPieceLength
    // characters.
    QTest::newRow("long UTF-8 line of three-byte characters")
        << QByteArray("\xE2\x82\xAC").repeated(70000)
        << QStringList{QString(RFTSFSO::kPieceLength, QChar(0x20AC)),
                       QString(70000 - RFTSFSO::kPieceLength, QChar(0x20AC))};
    // 200000 bytes of one character each fill three pieces and leave the remainder in a fourth.
    QTest::newRow("long Windows-1252 line")
        << QByteArray(200000, '\xE9')
        << QStringList{QString(RFTSFSO::kPieceLength, QChar(0xE9)),
                       QString(RFTSFSO::kPieceLength, QChar(0xE9)),
                       QString(RFTSFSO::kPieceLength, QChar(0xE9)),
                       QString(200000 - 3 * RFTSFSO::kPieceLength, QChar(0xE9))};
    // The preview's read ends inside a line whose bytes stop being UTF-8
    // further on: the whole line is read byte by byte, as the run reads it.
    const QByteArray utf8Line = QByteArray("\xC3\xA9").repeated(100000);
    // The same line decoded byte by byte: each two-byte sequence becomes two characters, doubling
    // the line's length.
    const QString asBytes = QString::fromUtf16(u"\u00C3\u00A9").repeated(100000);
    // The trailing byte makes the whole line invalid UTF-8, so every piece, the first included,
    // must come from the byte-by-byte text.
    QTest::newRow("UTF-8 line turning Windows-1252 past the preview's read")
        << utf8Line + "\xE9" << piecesOf(asBytes + QChar(0xE9));
    // 900000 more 'x' bytes push the invalid byte further away; the expected pieces still come
    // from the byte-by-byte text.
    QTest::newRow("... and so past the read-on's first megabyte")
        << utf8Line + QByteArray(900000, 'x') + "\xE9"
        << piecesOf(asBytes + QString(900000, u'x') + QChar(0xE9));
    // Only the cut line decides: a later line does not.
    QTest::newRow("long UTF-8 line, a Windows-1252 line after LF")
        << utf8Line + "\n\xE9" << piecesOf(QString(100000, QChar(0xE9)) + u'\n' + QChar(0xE9));
    // A lone CR separates the lines just as the LF does.
    QTest::newRow("long UTF-8 line, a Windows-1252 line after CR")
        << utf8Line + "\r\xE9" << piecesOf(QString(100000, QChar(0xE9)) + u'\r' + QChar(0xE9));
}

void TestRftsfso::readWholeFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, pieces);
    TestDrive drive;
    QVERIFY(drive.isValid());
    drive.writeFile("list.txt", content);
    // With no third argument every piece is returned.
    QCOMPARE(toList(RFTSFSO::ReadWholeFile(drive.environment(), "C:\\list.txt")), pieces);
    // The preview asks for the first piece alone and gets the same text.
    QCOMPARE(toList(RFTSFSO::ReadWholeFile(drive.environment(), "C:\\list.txt", 1)),
             pieces.mid(0, 1));
}

// A terabyte (sparse): the first piece is read without the rest.
void TestRftsfso::firstPieceOfAHugeFile()
{
    TestDrive drive;
    QVERIFY(drive.isValid());
    // The value writeFile returns names the file on the host, opened here so it can be resized.
    QFile file(drive.writeFile("huge.txt", "C:\\x\r\n"));
    // Resizing to 2^40 bytes extends the file with zero bytes past the six written.
    QVERIFY(file.resize(qint64(1) << 40));
    const std::vector<QString> pieces =
        RFTSFSO::ReadWholeFile(drive.environment(), "C:\\huge.txt", 1);
    QCOMPARE(pieces.size(), size_t(1));
    // Only one piece is asked for: the six characters of C:\x CR LF, then zero bytes decoded as
    // U+0000 filling the rest of the piece.
    QCOMPARE(pieces[0], "C:\\x\r\n" + QString(RFTSFSO::kPieceLength - 6, QChar(0)));
}

// The preview reads on at most 1 MiB past what its piece needs: a line still
// valid UTF-8 all that way is shown as UTF-8, though a byte further on makes
// the run read it byte by byte.
void TestRftsfso::cutLineLongerThanTheReadOn()
{
    TestDrive drive;
    QVERIFY(drive.isValid());
    const qsizetype readOn = 1024 * 1024;
    // Twice this count is the line's length in bytes: kPieceLength * 3 + 3 + readOn plus about 20,
    // so the invalid last byte lies just beyond that bound.
    const qsizetype characters = (RFTSFSO::kPieceLength * 3 + 3 + readOn) / 2 + 10;
    drive.writeFile("long.txt", QByteArray("\xC3\xA9").repeated(characters) + "\xE9");
    const std::vector<QString> preview =
        RFTSFSO::ReadWholeFile(drive.environment(), "C:\\long.txt", 1);
    QCOMPARE(preview.size(), size_t(1));
    // The preview never reaches the invalid byte and decodes its piece as UTF-8: kPieceLength é
    // characters.
    QCOMPARE(preview[0], QString(RFTSFSO::kPieceLength, QChar(0xE9)));
    // The full read sees the final byte and decodes the line byte by byte, so its first piece is
    // kPieceLength / 2 pairs of U+00C3 U+00A9.
    QCOMPARE(RFTSFSO::ReadWholeFile(drive.environment(), "C:\\long.txt").front(),
             QString::fromUtf16(u"\u00C3\u00A9").repeated(RFTSFSO::kPieceLength / 2));
}

void TestRftsfso::failures_data()
{
    QTest::addColumn<bool>("wholeFile");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");

    // Every kind runs against both readers, which must report the same number and description.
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
    // A process with effective user id 0 can still open a mode-000 file, so the row could not
    // fail.
    if (kind == "mode 000" && ::geteuid() == 0)
        QSKIP("root reads a file of mode 000");

    TestDrive drive;
    QVERIFY(drive.isValid());
    // C:\target is left absent for the missing-file row; the "folder" and "mode 000" rows create
    // it, and the "missing folder" row points inside a folder that does not exist.
    QString path = "C:\\target";
    if (kind == "missing folder") {
        path = "C:\\nowhere\\list.txt";
    } else if (kind == "folder") {
        drive.makeFolder("target");
    } else if (kind == "mode 000") {
        drive.writeFile("target", "C:\\a\r\n");
        // Empty permissions give mode 000, so opening fails for anyone but root.
        QVERIFY(QFile::setPermissions(drive.host("target"), QFile::Permissions()));
    }

    try {
        // Both readers return std::vector<QString>, so one auto result covers both branches.
        const auto result = wholeFile ? RFTSFSO::ReadWholeFile(drive.environment(), path)
                                      : readLineStrings(drive.environment(), path);
        // Getting here means no exception was thrown; the element count goes into the failure
        // message.
        QFAIL(qPrintable("no failure, got " + QString::number(result.size()) + " element(s)"));
    } catch (const Platform::FsError& e) {
        QCOMPARE(e.number(), number);
        QCOMPARE(e.description(), description);
    }
}

QTEST_GUILESS_MAIN(TestRftsfso)
#include "tst_rftsfso.moc"
