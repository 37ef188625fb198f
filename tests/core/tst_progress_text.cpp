/*
 * Checks the English progress texts: numbers grouped by thousands with commas, the run's text
 * built from its counts, and the folder walk's text. The run's text reads "Reading list files"
 * while both folder counts are zero, and becomes "Creating folders" once they hold the folder
 * totals. The German default locale in the grouping test shows that the commas do not follow the
 * desktop's language.
 */
#include "core/progress_text.h"

#include <QLocale>
#include <QtTest>

class TestProgressText : public QObject {
    Q_OBJECT
private slots:
    void grouped_data();
    void grouped();
    void run_data();
    void run();
    void walk();
};

void TestProgressText::grouped_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("four digits") << qint64(1000) << "1,000";
    QTest::newRow("five digits") << qint64(12345) << "12,345";
    QTest::newRow("millions") << qint64(100000000) << "100,000,000";
}

// Commas whatever the desktop's language: a German desktop would group with
// dots.
void TestProgressText::grouped()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    // The old default is restored before QCOMPARE, because a failed QCOMPARE returns from the slot
    // and would otherwise leave German grouping in place for the rows that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = Core::groupedNumber(n);
    QLocale::setDefault(before);
    QCOMPARE(text, expected);
}

void TestProgressText::run_data()
{
    QTest::addColumn<qint64>("listFilesDone");
    QTest::addColumn<qint64>("listFilesToDo");
    QTest::addColumn<qint64>("foldersDone");
    QTest::addColumn<qint64>("foldersToDo");
    QTest::addColumn<QString>("expected");
    // The first three rows keep both folder counts at zero, so even with every list file read (7
    // of 7) the text still reports reading.
    QTest::newRow("first list file")
        << qint64(0) << qint64(7) << qint64(0) << qint64(0) << "Reading list files: 0 of 7";
    QTest::newRow("third list file")
        << qint64(3) << qint64(7) << qint64(0) << qint64(0) << "Reading list files: 3 of 7";
    QTest::newRow("all read, no folder yet")
        << qint64(7) << qint64(7) << qint64(0) << qint64(0) << "Reading list files: 7 of 7";
    QTest::newRow("folders") << qint64(7) << qint64(7) << qint64(12345) << qint64(100000)
                             << "Creating folders: 12,345 of 100,000";
}

void TestProgressText::run()
{
    QFETCH(qint64, listFilesDone);
    QFETCH(qint64, listFilesToDo);
    QFETCH(qint64, foldersDone);
    QFETCH(qint64, foldersToDo);
    QFETCH(QString, expected);
    Core::RunCounts counts;
    counts.listFilesDone = listFilesDone;
    counts.listFilesToDo = listFilesToDo;
    counts.foldersDone = foldersDone;
    counts.foldersToDo = foldersToDo;
    QCOMPARE(Core::runProgressText(counts), expected);
}

void TestProgressText::walk()
{
    // Both counts are grouped, and zeros print as plain 0 rather than being dropped.
    QCOMPARE(Core::walkProgressText(1234, 5678),
             QStringLiteral("Looking through folders: 1,234 folders, 5,678 files"));
    QCOMPARE(Core::walkProgressText(0, 0),
             QStringLiteral("Looking through folders: 0 folders, 0 files"));
}

QTEST_GUILESS_MAIN(TestProgressText)
#include "tst_progress_text.moc"
