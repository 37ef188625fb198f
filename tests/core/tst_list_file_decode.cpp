#include "core/list_file_decode.h"
#include "support/plain_line.h"

#include <QRandomGenerator>
#include <QtTest>

using RFTSFSO::ByteScan;

namespace {

// The bytes cut one by one at CR LF, LF and a lone CR, each line decoded on
// its own.
QStringList plainLines(const QByteArray& bytes)
{
    QStringList lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lines << plainLine(line);
        line.clear();
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << plainLine(line);
    return lines;
}

QStringList decoded(const QByteArray& bytes, ByteScan scan)
{
    const RFTSFSO::ListFileLines lines = RFTSFSO::decodeLines(bytes, scan);
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << lines.at(i).toString();
    return out;
}

// Read a piece of `piece` bytes at a time, as a file is read.
QStringList decodedInPieces(const QByteArray& bytes, qsizetype piece, ByteScan scan)
{
    qsizetype at = 0;
    const auto read = [&](char* into, qsizetype most) {
        const qsizetype count = qMin(most, bytes.size() - at);
        std::memcpy(into, bytes.constData() + at, size_t(count));
        at += count;
        return count;
    };
    const RFTSFSO::ListFileLines lines = RFTSFSO::decodeInPieces(bytes.size(), read, piece, scan);
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << lines.at(i).toString();
    return out;
}

const char* scanName(ByteScan scan)
{
    return scan == ByteScan::Vector ? "vector" : "plain";
}

} // namespace

Q_DECLARE_METATYPE(ByteScan)

class TestListFileDecode : public QObject {
    Q_OBJECT
private slots:
    void asThePlainReading_data();
    void asThePlainReading();
    void breaksAndHighBytesAroundBlocks_data();
    void breaksAndHighBytesAroundBlocks();
    void randomBytes_data();
    void randomBytes();
};

void TestListFileDecode::asThePlainReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<ByteScan>("scan");

    const QByteArray a40(40, 'a');
    const QString s40(40, u'a');
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"no bytes", QByteArray(), {QString()}},
        {"a final break adds no line", "C:\\a\r\nC:\\b\r\n", {"C:\\a", "C:\\b"}},
        {"a last line without a break", "C:\\a\nC:\\b", {"C:\\a", "C:\\b"}},
        {"lone CRs, a block and more of them", QByteArray(40, '\r'), QStringList(40, QString())},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"zero bytes kept", QByteArray(20, '\0'), {QString(20, QChar(0))}},
        {"a high byte after a break leaves the line before it alone",
         "abc\n\xE9\xC3\xA9",
         {"abc", QString::fromUtf16(u"\u00E9\u00C3\u00A9")}},
        {"a high byte before a break leaves the line after it alone",
         "ab\xC3\xA9\r\ncd",
         {QString::fromUtf16(u"ab\u00E9"), "cd"}},
        {"invalid UTF-8 in a mostly ASCII line",
         a40 + "\xC3" + a40 + "\xC3\xA9" + a40,
         {s40 + QChar(0xC3) + s40 + QString::fromUtf16(u"\u00C3\u00A9") + s40}},
        {"an overlong form far into a line",
         a40 + "\xC0\xAF",
         {s40 + QString::fromUtf16(u"\u00C0\u00AF")}},
        {"a four-byte character",
         a40 + "\xF0\x9F\x98\x80" + a40,
         {s40 + QString::fromUtf16(u"\U0001F600") + s40}},
        {"the mark at a line's start, the line long",
         "\xEF\xBB\xBF" + a40 + "\xC3\xA9",
         {QString::fromUtf16(u"\u00EF\u00BB\u00BF") + s40 + QString::fromUtf16(u"\u00C3\u00A9")}},
        {"the mark inside a long line", a40 + "\xEF\xBB\xBF", {s40 + QChar(0xFEFF)}},
        {"the mark straddling two blocks at a line's start",
         QByteArray(14, 'x') + "\n\xEF\xBB\xBF" + "y",
         {QString(14, u'x'), QString::fromUtf16(u"\u00EF\u00BB\u00BFy")}},
        {"Windows-1252 controls",
         "\x80\x9F\xA0 \x81",
         {QString::fromUtf16(u"\u20AC\u0178\u00A0 \u0081")}},
    };
    for (const ByteScan scan : {ByteScan::Vector, ByteScan::Plain}) {
        for (const Case& c : cases)
            QTest::addRow("%s, %s", scanName(scan), c.name) << c.bytes << c.lines << scan;
    }
}

// Each case with the lines it must give, so the plain reading the other tests
// compare with is checked too.
void TestListFileDecode::asThePlainReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(ByteScan, scan);
    QCOMPARE(plainLines(bytes), lines);
    QCOMPARE(decoded(bytes, scan), lines);
}

void TestListFileDecode::breaksAndHighBytesAroundBlocks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ByteScan>("scan");

    // A break, a high byte or a sequence at every place around the ends of
    // the first two blocks, and at the very end.
    const QByteArray pieces[] = {"\n",           "\r",           "\r\n", "\xE9",         "\xC3\xA9",
                                 "\xE2\x82\xAC", "\xEF\xBB\xBF", "\xC3", "\xC3\xA9\r\n", "\xE9\n"};
    for (const ByteScan scan : {ByteScan::Vector, ByteScan::Plain}) {
        for (const QByteArray& piece : pieces) {
            for (const int at : {0, 1, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33}) {
                const QByteArray before(at, 'a');
                QTest::addRow("%s, %s at %d", scanName(scan), piece.toHex().constData(), at)
                    << before + piece + "bc\r\nd" << scan;
                QTest::addRow("%s, %s at %d, at the end", scanName(scan), piece.toHex().constData(),
                              at)
                    << before + piece << scan;
            }
        }
    }
}

void TestListFileDecode::breaksAndHighBytesAroundBlocks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ByteScan, scan);
    const QStringList expected = plainLines(bytes);
    QCOMPARE(decoded(bytes, scan), expected);
    // Pieces that end at a block's end and just past it.
    QCOMPARE(decodedInPieces(bytes, 16, scan), expected);
    QCOMPARE(decodedInPieces(bytes, 17, scan), expected);
}

void TestListFileDecode::randomBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Few kinds of bytes, so that breaks, sequences and their faults meet
    // often and at every place in a block.
    const char alphabet[] = "ab\r\n\x80\xA9\xBB\xBF\xC3\xE2\xE9\xEF\xF0\x9F";
    QRandomGenerator random(20240611);
    for (int i = 0; i < 400; ++i) {
        QByteArray bytes(random.bounded(1, 120), Qt::Uninitialized);
        for (char& c : bytes)
            c = alphabet[random.bounded(int(sizeof(alphabet) - 1))];
        QTest::addRow("%d", i) << bytes;
    }
}

// Both ways of looking through the bytes read what the plain reading reads,
// in one piece or in many.
void TestListFileDecode::randomBytes()
{
    QFETCH(QByteArray, bytes);
    const QStringList expected = plainLines(bytes);
    QCOMPARE(decoded(bytes, ByteScan::Vector), expected);
    QCOMPARE(decoded(bytes, ByteScan::Plain), expected);
    // Read in pieces, lines and CR LF pairs fall across their ends.
    for (const qsizetype piece : {1, 2, 7, 16, 33}) {
        QCOMPARE(decodedInPieces(bytes, piece, ByteScan::Vector), expected);
        QCOMPARE(decodedInPieces(bytes, piece, ByteScan::Plain), expected);
    }
}

QTEST_GUILESS_MAIN(TestListFileDecode)
#include "tst_list_file_decode.moc"
