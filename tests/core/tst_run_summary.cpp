#include "core/run_summary.h"

#include <QtTest>

namespace {

std::vector<Core::RunFailure> failures(int count, const QString& stem, const QString& why,
                                       const QString& suffix = QString())
{
    std::vector<Core::RunFailure> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({stem + QString::number(i) + suffix, why, std::nullopt});
    return out;
}

} // namespace

class TestRunSummary : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
};

void TestRunSummary::text_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("listFiles");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing failed") << 0 << 0 << "Done.";
    QTest::newRow("one folder")
        << 1 << 0 << "Done.\r\r1 folder could not be created:\rC:\\f1 (Path not found)";
    QTest::newRow("one list file")
        << 0 << 1 << "Done.\r\r1 list file could not be read:\rC:\\l1.txt (File not found)";
    QTest::newRow("both, plural")
        << 2 << 2
        << "Done.\r\r2 folders could not be created:\rC:\\f1 (Path not found)\rC:\\f2 (Path not "
           "found)\r\r2 list files could not be read:\rC:\\l1.txt (File not found)\rC:\\l2.txt "
           "(File not found)";
    QString ten = "Done.\r\r10 folders could not be created:";
    for (int i = 1; i <= 10; ++i)
        ten += "\rC:\\f" + QString::number(i) + " (Path not found)";
    QTest::newRow("ten shown in full") << 10 << 0 << ten;
    QString twelve = ten;
    twelve.replace("10 folders", "12 folders");
    QTest::newRow("twelve: ten and the rest counted") << 12 << 0 << twelve + "\r... and 2 more.";
}

void TestRunSummary::text()
{
    QFETCH(int, folders);
    QFETCH(int, listFiles);
    QFETCH(QString, expected);
    QCOMPARE(Core::runSummary(failures(folders, "C:\\f", "Path not found"),
                              failures(listFiles, "C:\\l", "File not found", ".txt")),
             expected);
}

QTEST_GUILESS_MAIN(TestRunSummary)
#include "tst_run_summary.moc"
