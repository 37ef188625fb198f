#include "app/arguments.h"

#include <QtTest>

// Arguments come as bytes: a name is used only when it is what the host
// would be asked for, and shown as given either way.
class TestArguments : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
};

void TestArguments::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded"); // checked when usable
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QByteArray("dir/list.txt") << "dir/list.txt" << true
                           << "dir/list.txt";
    QTest::newRow("leading byte-order mark kept")
        << QByteArray("\xef\xbb\xbflist.txt") << QStringLiteral("\uFEFFlist.txt") << true
        << QStringLiteral("\uFEFFlist.txt");
    QTest::newRow("two-byte and three-byte characters")
        << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("caf\u00e9 \u20ac") << true
        << QStringLiteral("caf\u00e9 \u20ac");
    // Its second half is U+DC80, which must not be taken for a kept byte.
    QTest::newRow("outside the basic plane")
        << QByteArray("\xf0\x90\x82\x80") << QString::fromUcs4(U"\U00010080", 1) << true
        << QString::fromUcs4(U"\U00010080", 1);
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.txt") << "" << false << "caf\\xe9.txt";
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << "" << false << "a\\xc0\\xaf";
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << "" << false << "\\xed\\xa0\\x80";
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << "" << false << "\\xf4\\x90\\x80\\x80";
    QTest::newRow("cut short at the end")
        << QByteArray("x\xe2\x82") << "" << false << "x\\xe2\\x82";
    QTest::newRow("control characters usable, shown escaped")
        << QByteArray("a\x1b[2Jb\tc\x7f") << QStringLiteral("a\x1b[2Jb\tc\x7f") << true
        << "a\\x1b[2Jb\\x09c\\x7f";
}

void TestArguments::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    QFETCH(bool, usable);
    QFETCH(QString, shown);

    const QString argument = App::decodeArgument(bytes.constData());
    QCOMPARE(App::isUsableName(argument), usable);
    if (usable) {
        QCOMPARE(argument, decoded);
        QCOMPARE(argument.toUtf8(), bytes); // the host is asked for these very bytes
    }
    QCOMPARE(App::shownArgument(argument), shown);
}

QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
