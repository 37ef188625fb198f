/*
 * Tests that Core::CodePage converts bytes to text and back as windows-1252 does. The only
 * exceptions are the five undefined bytes, which map to the C1 control of the same value. Each
 * test case calls the free functions decode, encode, toUnicode and fromUnicode directly, with no
 * shared state between cases.
 */
#include "core/code_page.h"

#include <QtTest>

namespace CodePage = Core::CodePage;

class TstCodePage : public QObject {
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void agreesWithQtDecoder();
    void decodesEveryByteAnywhere();
    void encode_data();
    void encode();
};

void TstCodePage::everyByteRoundTrips()
{
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    // All 256 byte values must decode to exactly one character each, and encoding must give back
    // the same bytes, undefined ones included.
    const QString text = CodePage::decode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(CodePage::encode(text), all);
}

void TstCodePage::agreesWithQtDecoder()
{
    QStringDecoder qt("windows-1252");
    QVERIFY(qt.isValid());
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString ours = CodePage::decode(one);
        const QString theirs = QString(qt.decode(one));
        // The five bytes the code page leaves undefined: Windows maps them to
        // the C1 control of the same value.
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            QCOMPARE(ours.at(0).unicode(), char16_t(b));
        else
            QCOMPARE(ours, theirs);
    }
}

void TstCodePage::decodesEveryByteAnywhere()
{
    // Long text is decoded in blocks: every byte value lands at every offset
    // of a block, and the last few bytes fall outside any block.
    QByteArray bytes;
    for (int i = 0; i < 256 * 17 + 5; ++i)
        bytes += char((i * 7 + i / 256) & 0xFF);
    const QString text = CodePage::decode(bytes);
    QCOMPARE(text.size(), bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        QCOMPARE(text.at(i), CodePage::toUnicode(uchar(bytes.at(i))));
}

void TstCodePage::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("euro") << QString(QChar(0x20AC)) << 128;
    QTest::newRow("e acute") << QString(QChar(0xE9)) << 233;
    // Byte 0x85 decodes to another character, so no byte gives U+0085 and encoding falls back to
    // 63 ('?').
    QTest::newRow("C1 control 0x85 has no byte") << QString(QChar(0x85)) << 63;
    QTest::newRow("undefined 0x81 keeps its byte") << QString(QChar(0x81)) << 0x81;
    QTest::newRow("CJK") << QString(QChar(0x4E2D)) << 63;
    QTest::newRow("Cyrillic") << QString(QChar(0x0416)) << 63;
    QTest::newRow("zero") << QString(QChar(0)) << 0;
}

void TstCodePage::encode()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    // The single-character and whole-string encoders must agree.
    QCOMPARE(int(CodePage::fromUnicode(text.at(0))), code);
    QCOMPARE(int(uchar(CodePage::encode(text).at(0))), code);
}

QTEST_GUILESS_MAIN(TstCodePage)
#include "tst_code_page.moc"
