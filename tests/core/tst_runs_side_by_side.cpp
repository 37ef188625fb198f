// A plan and a real run of the same list at the same moment in one process:
// each works with what its own context gives it, so the plan still creates
// nothing and the run still creates everything, whatever the other does.
#include "core/creation_run.h"
#include "core/run_plan.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QDirIterator>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kLines = 300;

// Holds its run's first call to the host until the other run has reached its
// own, so the two are certainly under way together.
class Meeting {
public:
    void arrive()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_met.notify_all();
        m_met.wait_for(lock, std::chrono::seconds(30), [this] { return m_arrived >= 2; });
    }
    bool met()
    {
        const std::lock_guard lock(m_mutex);
        return m_arrived >= 2;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_met;
    int m_arrived = 0;
};

class MeetingMaker final : public Platform::FolderMaker {
public:
    MeetingMaker(Platform::FolderMaker& maker, Meeting& meeting)
        : m_maker(maker), m_meeting(meeting)
    {
    }
    int makeFolder(QByteArrayView host, qsizetype rootSize) override
    {
        meet();
        return m_maker.makeFolder(host, rootSize);
    }
    Platform::PathLook look(const char* host, Platform::Follow follow) override
    {
        meet();
        return m_maker.look(host, follow);
    }
    int mayMakeIn(const char* folder) override
    {
        meet();
        return m_maker.mayMakeIn(folder);
    }

private:
    // The plan only looks; the run makes.
    void meet()
    {
        std::call_once(m_first, [this] { m_meeting.arrive(); });
    }

    Platform::FolderMaker& m_maker;
    Meeting& m_meeting;
    std::once_flag m_first;
};

QByteArray listText()
{
    QByteArray text;
    for (int i = 0; i < kLines; ++i)
        text += "C:\\made\\p" + QByteArray::number(i % 17) + "\\f" + QByteArray::number(i) + "\r\n";
    return text;
}

int foldersBelow(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

class TstRunsSideBySide : public QObject {
    Q_OBJECT
private slots:
    void planAndRunTogether_data();
    void planAndRunTogether();
};

void TstRunsSideBySide::planAndRunTogether_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("one call at a time") << 1;
    QTest::newRow("calls on threads") << 16;
}

void TstRunsSideBySide::planAndRunTogether()
{
    QFETCH(int, width);
    // Every call counts as slow, so the wide runs bring their threads in.
    Concurrency::CallPolicy calls;
    calls.width = width;
    calls.slowCall = std::chrono::nanoseconds(0);
    TestDrive planned;
    TestDrive created;
    for (TestDrive* drive : {&planned, &created})
        drive->writeFile(QStringLiteral("list.txt"), listText());
    const std::vector<QString> entries{QStringLiteral("C:\\list.txt")};

    Meeting meeting;
    MeetingMaker planMaker(planned.folders(), meeting);
    MeetingMaker runMaker(created.folders(), meeting);
    Core::RunPlan plan;
    std::thread planning(
        [&] { plan = Core::planRun(planned.context(calls).with(planMaker), entries); });
    Platform::ScriptedWindowServices services;
    Core::RunGuard guard;
    const Core::RunResult result =
        Core::runCreation(created.context(calls).with(runMaker), entries, services, guard,
                          ReportAt::kCreation, ReportAt::kHelp);
    planning.join();

    QVERIFY(meeting.met());
    // The plan: every line new, nothing made on its drive.
    QCOMPARE(plan.rows.size(), size_t(kLines));
    QCOMPARE(plan.count(Core::PlanRow::State::New), qsizetype(kLines));
    QCOMPARE(plan.made.size(), size_t(kLines + 17 + 1));
    QVERIFY(!planned.exists(QStringLiteral("made")));
    // The run: every folder made, "Done." and nothing else said.
    QCOMPARE(result.end, Core::RunResult::End::Done);
    QCOMPARE(result.foldersMade, qint64(kLines));
    QCOMPARE(services.messageTexts(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(foldersBelow(created.host(QStringLiteral("made"))), kLines + 17);
}

QTEST_GUILESS_MAIN(TstRunsSideBySide)
#include "tst_runs_side_by_side.moc"
