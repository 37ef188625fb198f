#include "core/run_plan.h"
#include "support/test_drive.h"

#include <QDirIterator>
#include <QtTest>

using Core::PlanRow;
using State = Core::PlanRow::State;

namespace {

// Every path below the drive's folder, so a test can tell that nothing changed.
QStringList everything(const TestDrive& drive)
{
    QStringList out;
    QDirIterator it(drive.outside(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

QString describe(const PlanRow& r)
{
    return QStringLiteral("%1 %2:%3 %4 | %5 | %6")
        .arg(Core::stateWord(r.state))
        .arg(r.entry)
        .arg(r.line)
        .arg(r.folder, r.hostPath, r.cause);
}

} // namespace

// The plan of a run: the run's own steps with creation pretending. What it
// says for each line is held against the real run in tst_parallel_creation;
// here, what the plan itself adds: line numbers, host paths, causes, counts
// and texts, and that it changes nothing.
class TstRunPlan : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsInTheRunsOrder();
    void stopsWhereTheRunStops();
    void unreadableListFile();
    void countsAreGrouped();

private:
    std::unique_ptr<TestDrive> m_drive;
};

void TstRunPlan::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
}

void TstRunPlan::cleanup()
{
    m_drive.reset();
}

void TstRunPlan::rowsInTheRunsOrder()
{
    m_drive->makeFolder("there");
    m_drive->writeFile("file", "not a folder");
    // Blank lines and a trailing backslash, as the run reads them; a line
    // that cleaning empties names no folder.
    m_drive->writeFile("lists\\a.txt", "C:\\new\\x\r\n\r\n  \r\n\"C:\\there\"\r\n"
                                       "C:\\file\\y\\\r\nC:\\a*b\r\n\"\"\r\nC:\\new\r\n");
    m_drive->writeFile("lists\\b.txt", "C:\\new\\x\\deeper\r\nC:\\new\\x\r\n");
    const QStringList before = everything(*m_drive);

    const Core::RunPlan plan =
        Core::planRun(m_drive->context(),
                      {QStringLiteral("C:\\lists\\a.txt"), QStringLiteral("C:\\lists\\b.txt")});

    const QString root = m_drive->hostRoot();
    const QStringList expected{
        "new 0:1 C:\\new\\x | " + root + "/new/x | ",
        "exists 0:4 C:\\there | " + root + "/there | ",
        "cannot 0:5 C:\\file\\y | " + root + "/file/y | a file is in the way: C:\\file",
        "cannot 0:6 C:\\a*b |  | name not allowed: a*b",
        "exists 0:8 C:\\new | " + root + "/new | ",
        "new 1:1 C:\\new\\x\\deeper | " + root + "/new/x/deeper | ",
        "exists 1:2 C:\\new\\x | " + root + "/new/x | ",
    };
    QStringList rows;
    for (const PlanRow& r : plan.rows)
        rows << describe(r);
    QCOMPARE(rows, expected);
    QCOMPARE(Core::planCounts(plan), QStringLiteral("2 new, 3 already exist, 2 cannot be created"));
    QCOMPARE(plan.stoppedAt, -1);
    QVERIFY(plan.listFiles.empty());
    // Parents included: what the run would make.
    QStringList made;
    for (const QByteArray& host : plan.made)
        made << QString::fromLocal8Bit(host);
    made.sort();
    QCOMPARE(made, (QStringList{root + "/new", root + "/new/x", root + "/new/x/deeper"}));
    // Nothing made, no setting written, no record of a run.
    QCOMPARE(everything(*m_drive), before);
    QVERIFY(QDir(m_drive->stateFolder()).isEmpty());
}

void TstRunPlan::stopsWhereTheRunStops()
{
    m_drive->writeFile("lists\\good.txt", "C:\\made\r\n");
    m_drive->writeFile("lists\\bad.txt", "made\\x\r\n");
    const QStringList before = everything(*m_drive);
    const Core::RunPlan plan =
        Core::planRun(m_drive->context(), {QStringLiteral("C:\\lists\\good.txt"),
                                           QStringLiteral("C:\\lists\\bad.txt")});
    QCOMPARE(plan.stoppedAt, 1);
    QVERIFY(plan.rows.empty());
    QCOMPARE(Core::planStopText(QStringLiteral("C:\\lists\\bad.txt")),
             QStringLiteral("This run would stop at C:\\lists\\bad.txt: its first line does not "
                            "start with a drive; nothing would be created."));
    QCOMPARE(everything(*m_drive), before);
}

void TstRunPlan::unreadableListFile()
{
    m_drive->writeFile("lists\\good.txt", "C:\\made\r\n");
    const Core::RunPlan plan =
        Core::planRun(m_drive->context(), {QStringLiteral("C:\\lists\\missing.txt"),
                                           QStringLiteral("C:\\lists\\good.txt")});
    QCOMPARE(plan.listFiles.size(), size_t(1));
    QCOMPARE(plan.listFiles[0].entry, 0);
    QCOMPARE(plan.rows.size(), size_t(1));
    QCOMPARE(plan.rows[0].state, State::New);
    QCOMPARE(plan.rows[0].entry, 1);
    QVERIFY(!m_drive->exists("made"));
}

void TstRunPlan::countsAreGrouped()
{
    QByteArray list;
    for (int i = 0; i < 1234; ++i)
        list += QStringLiteral("C:\\many\\f%1\r\n").arg(i).toLatin1();
    m_drive->writeFile("lists\\many.txt", list);
    const Core::RunPlan plan =
        Core::planRun(m_drive->context(), {QStringLiteral("C:\\lists\\many.txt")});
    QCOMPARE(Core::planCounts(plan),
             QStringLiteral("1,234 new, 0 already exist, 0 cannot be created"));
    QVERIFY(!m_drive->exists("many"));
}

QTEST_GUILESS_MAIN(TstRunPlan)
#include "tst_run_plan.moc"
