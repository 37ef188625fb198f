/*
 * Checks App::escapeControls and App::boxTextForTerminal against fixed inputs. Each data row gives
 * an input, its escaped form, and its form when line feeds are kept. C0 controls, DEL and C1 code
 * points become \xNN with two lowercase hex digits, while printable characters pass unchanged,
 * including non-ASCII ones.
 */
#include "app/terminal_text.h"

#include <QtTest>

// What reaches a terminal from outside data: no control character raw.
class TestTerminalText : public QObject {
    Q_OBJECT
private slots:
    void escape_data();
    void escape();
    void boxText();
};

void TestTerminalText::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("keepingLineFeeds");

    QTest::newRow("path stays") << "C:\\a\\b c"
                                << "C:\\a\\b c"
                                << "C:\\a\\b c";
    QTest::newRow("title sequence") << "x\x1b]0;t\x07y"
                                    << "x\\x1b]0;t\\x07y"
                                    << "x\\x1b]0;t\\x07y";
    // Built with an explicit length of 4 because the embedded NUL would end a plain C string
    // literal early.
    QTest::newRow("tab, NUL, CR, DEL")
        << QString::fromUtf16(u"\t\0\r\x7f", 4) << "\\x09\\x00\\x0d\\x7f"
        << "\\x09\\x00\\x0d\\x7f";
    // Only this row differs between the two columns: passing true keeps a raw line feed and
    // nothing else.
    QTest::newRow("line feed") << "a\nb"
                               << "a\\x0ab"
                               << "a\nb";
    QTest::newRow("C1 by code point") << QStringLiteral("\u0085\u009b\u0080") << "\\x85\\x9b\\x80"
                                      << "\\x85\\x9b\\x80";
    QTest::newRow("printable neighbours stay")
        << QStringLiteral("~\u00a0\u00e9\u203a") << QStringLiteral("~\u00a0\u00e9\u203a")
        << QStringLiteral("~\u00a0\u00e9\u203a");
}

void TestTerminalText::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QFETCH(QString, keepingLineFeeds);
    QCOMPARE(App::escapeControls(text), escaped);
    QCOMPARE(App::escapeControls(text, true), keepingLineFeeds);
}

// A box's breaks (CR, CR LF) become lines; the rest is escaped.
void TestTerminalText::boxText()
{
    // CR CR gives two line breaks and CR LF gives one, while the ESC after them is still escaped.
    QCOMPARE(App::boxTextForTerminal("Done.\r\r1 folder:\r\nC:\\a\x1b[31m"),
             QString("Done.\n\n1 folder:\nC:\\a\\x1b[31m"));
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminal_text.moc"
