/*
 * Checks Shell::shortenedTitle against a table of names. When there is a blank, the text from the
 * last blank on is cut, then whole words go from the end while more than 40 characters remain. A
 * name with no blank is returned whole, even past 40 characters, and a leading blank leaves an
 * empty title.
 */
#include "shell/application_title.h"

#include <QtTest>

class TestApplicationTitle : public QObject {
    Q_OBJECT
private slots:
    void shortenedTitle_data();
    void shortenedTitle();
};

void TestApplicationTitle::shortenedTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");

    QTest::newRow("one word stays whole") << "Brimwell"
                                          << "Brimwell";
    QTest::newRow("empty name") << ""
                                << "";
    QTest::newRow("two words lose the last") << "Brimwell Folders"
                                             << "Brimwell";
    QTest::newRow("short name still loses its last word") << "Brimwell Folder Maker"
                                                          << "Brimwell Folder";
    QTest::newRow("trailing blank is the last word") << "Brimwell "
                                                     << "Brimwell";
    QTest::newRow("leading blank leaves nothing") << " Brimwell"
                                                  << "";
    // After the first cut, 10+1+10+1+10+1+7 = 40 characters remain, so nothing more goes. The next
    // row's extra D makes 41, so "Dddddddd" goes too.
    QTest::newRow("40 left after one cut") << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Ddddddd Eeee"
                                           << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Ddddddd";
    QTest::newRow("41 left after one cut loses another word")
        << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddd Eeee"
        << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc";
    // The first cut leaves 50 characters; dropping Iota gives 45 and Theta gives 39, where cutting
    // stops.
    QTest::newRow("long name loses words until 40 or fewer")
        << "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa"
        << "Alpha Beta Gamma Delta Epsilon Zeta Eta";
    QTest::newRow("an overlong first word is kept whole")
        << "Averyveryveryveryveryveryveryverylongword1 tail"
        << "Averyveryveryveryveryveryveryverylongword1";
}

void TestApplicationTitle::shortenedTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(Shell::shortenedTitle(name), title);
}

QTEST_GUILESS_MAIN(TestApplicationTitle)
#include "tst_application_title.moc"
