#include "concurrency/ordered_calls.h"
#include "core/creation_run.h"
#include "core/plain_cause.h"
#include "core/run_plan.h"
#include "platform/folder_maker.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"
#include "support/thread_count.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Platform::ScriptedWindowServices;

namespace {

// Everything one run left behind, in a form two runs can be compared by.
struct Outcome {
    int end = -1;
    QStringList folders;   // "what | description", in the order recorded
    QStringList listFiles; // the same for the list files
    QStringList boxes;     // the texts of the boxes shown, in order
    QStringList counts;    // the progress reports, in order
    QStringList tree;      // every path below C:\, with its type
    QString planDiff;      // where the run's plan, made first, was wrong; "" if nowhere
};

// A list run twice in the same drive: the second run finds what the first
// one made.
struct TwoRuns {
    Outcome first;
    Outcome second;
};

// "d a/b", "f a/file", "l a/link": everything below the drive's folder.
QStringList treeOf(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const char* type = info.isSymLink() ? "l " : info.isDir() ? "d " : "f ";
        out << type + QDir(root).relativeFilePath(path);
    }
    out.sort();
    return out;
}

// Records the folders a run makes through it, from any thread: only those
// the maker below made, never one that was there.
class MadeRecorder final : public Platform::FolderMaker {
public:
    explicit MadeRecorder(Platform::FolderMaker& maker) : m_maker(maker) {}

    int makeFolder(QByteArrayView host, qsizetype rootSize) override
    {
        const int err = m_maker.makeFolder(host, rootSize);
        if (err == 0) {
            const QMutexLocker lock(&m_mutex);
            m_made << QString::fromLocal8Bit(host);
        }
        return err;
    }
    Platform::PathLook look(const char* host,
                            Platform::Follow follow = Platform::Follow::Links) override
    {
        return m_maker.look(host, follow);
    }
    int mayMakeIn(const char* folder) override { return m_maker.mayMakeIn(folder); }
    QStringList sorted() const
    {
        QStringList out = m_made;
        out.sort();
        return out;
    }

private:
    Platform::FolderMaker& m_maker;
    QMutex m_mutex;
    QStringList m_made;
};

// `width` calls in flight, the threads brought in at once: a local disk
// answers too fast for them to come in on their own.
Concurrency::CallPolicy callsOf(int width)
{
    Concurrency::CallPolicy calls;
    calls.width = width;
    calls.slowCall = std::chrono::nanoseconds(0);
    return calls;
}

// Where the plan and the run that followed it differ: the folders made,
// parents included, and the failures named, with their causes, in order.
QString planDiff(const Core::RunPlan& plan, const QStringList& made, const Core::RunResult& result)
{
    QStringList planned;
    for (const QByteArray& host : plan.made)
        planned << QString::fromLocal8Bit(host);
    planned.sort();
    QStringList plannedFailures;
    QStringList failures;
    for (const Core::PlanRow& row : plan.rows) {
        if (row.state == Core::PlanRow::State::Cannot)
            plannedFailures << QStringLiteral("%1:%2 %3 | %4")
                                   .arg(row.entry)
                                   .arg(row.line)
                                   .arg(row.folder, row.cause);
        if (row.state == Core::PlanRow::State::New && !made.contains(QDir::cleanPath(row.hostPath)))
            return QStringLiteral("planned new, not made: ") + row.folder;
    }
    for (const Core::RunFailure& f : result.folders)
        failures << QStringLiteral("%1:%2 %3 | %4")
                        .arg(f.entry)
                        .arg(f.line)
                        .arg(f.what, Core::plainCause(f, Core::FailedItem::Folder));
    if (planned != made)
        return QStringLiteral("planned made:\n%1\nmade:\n%2")
            .arg(planned.join(u'\n'), made.join(u'\n'));
    if (plannedFailures != failures)
        return QStringLiteral("planned failures:\n%1\nfailures:\n%2")
            .arg(plannedFailures.join(u'\n'), failures.join(u'\n'));
    return {};
}

} // namespace

// The creation run with many calls in flight must give what the one-at-a-time
// run gives: the same failures in the same order, the same boxes and progress
// reports, the same folders made. Each row runs in fresh drives, once one at a
// time and once with the calls issued together, and compares; in each drive
// the list runs twice, and the second run is compared as well.
class TstParallelCreation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsOneAtATime_data();
    void sameAsOneAtATime();
    void unwritableParents_data();
    void unwritableParents();
    void driveDisappearsMidRun_data();
    void driveDisappearsMidRun();

private:
    // Prepares a fresh drive from `setup` ("dir x\y", "file x\y", "link x\y
    // -> target", "mode 555 x"), runs the list twice with `width` calls in
    // flight and collects what each run did.
    TwoRuns runWith(int width, const QStringList& setup, const QByteArray& list);
    // One run of the list in the drive as it stands, with the rights of
    // `modes` (host path, mode) taken away for the run's length.
    Outcome runOnce(int width, const TestDrive& drive, const QList<QPair<QString, uint>>& modes);
    // Runs at widths 1, 2 and the usual one, compares them and gives the
    // one-at-a-time runs in `one`.
    void compareWidths(const QStringList& setup, const QByteArray& list, TwoRuns& one);

    int m_width = 0;
};

void TstParallelCreation::initTestCase()
{
    Platform::setApplicationTitle("Brimwell");
    m_width = Concurrency::CallPolicy().width;
    QVERIFY2(m_width > 1, "the run issues its calls one at a time");
}

TwoRuns TstParallelCreation::runWith(int width, const QStringList& setup, const QByteArray& list)
{
    TwoRuns out;
    TestDrive drive;
    if (!drive.isValid())
        return out;
    const QString oldCurrent = QDir::currentPath();
    drive.enterFolder(drive.makeFolder("cwd"));
    QList<QPair<QString, uint>> modes;
    for (const QString& line : setup) {
        const QString kind = line.section(u' ', 0, 0);
        if (kind == "dir") {
            drive.makeFolder(line.section(u' ', 1));
        } else if (kind == "file") {
            drive.writeFile(line.section(u' ', 1), "not a folder");
        } else if (kind == "link") {
            const QString target = line.section(" -> ", 1);
            QFile::link(target, drive.host(line.section(u' ', 1).section(" -> ", 0, 0)));
        } else if (kind == "mode") {
            modes.append(
                {drive.host(line.section(u' ', 2)), line.section(u' ', 1, 1).toUInt(nullptr, 8)});
        }
    }
    drive.writeFile("lists/list.txt", list);

    out.first = runOnce(width, drive, modes);
    out.second = runOnce(width, drive, modes);
    QDir::setCurrent(oldCurrent);
    return out;
}

Outcome TstParallelCreation::runOnce(int width, const TestDrive& drive,
                                     const QList<QPair<QString, uint>>& modes)
{
    Outcome out;
    for (const auto& [path, mode] : modes)
        ::chmod(QFile::encodeName(path).constData(), mode);
    ScriptedWindowServices services;
    Core::RunProgress progress;
    progress.update = [&](const Core::RunCounts& c) {
        out.counts
            << QStringLiteral("%1 %2/%3").arg(c.linesRead).arg(c.foldersDone).arg(c.foldersToDo);
    };
    const Core::RunContext context = drive.context(callsOf(width));
    const Core::RunPlan plan = Core::planRun(context, {QStringLiteral("C:\\lists\\list.txt")});
    MadeRecorder made(context.folders);
    const int threadsBefore = threadCount();
    Core::RunGuard busy;
    const Core::RunResult result =
        Core::runCreation(context.with(made), {QStringLiteral("C:\\lists\\list.txt")}, services,
                          busy, ReportAt::kCreation, ReportAt::kHelp, &progress);
    out.planDiff = planDiff(plan, made.sorted(), result);
    // No thread of the run outlives it.
    if (threadCountSettled(threadsBefore) > threadsBefore)
        out.end = -2;
    else
        out.end = int(result.end);

    for (const Core::RunFailure& f : result.folders)
        out.folders << f.what + " | " + f.description;
    for (const Core::RunFailure& f : result.listFiles)
        out.listFiles << f.what + " | " + f.description;
    out.boxes = services.messageTexts();
    // The tree is read with every folder's rights back.
    for (const auto& [path, mode] : modes)
        ::chmod(QFile::encodeName(path).constData(), 0755);
    out.tree = treeOf(drive.hostRoot());
    return out;
}

void TstParallelCreation::compareWidths(const QStringList& setup, const QByteArray& list,
                                        TwoRuns& one)
{
    one = runWith(1, setup, list);
    // Two in flight and the usual number: different interleavings.
    for (const int width : {2, m_width}) {
        const TwoRuns many = runWith(width, setup, list);
        for (const auto& [a, b] :
             {std::pair{&one.first, &many.first}, std::pair{&one.second, &many.second}}) {
            QCOMPARE(a->planDiff, QString());
            QCOMPARE(b->planDiff, QString());
            QCOMPARE(a->end, int(Core::RunResult::End::Done));
            QCOMPARE(b->end, a->end);
            QCOMPARE(b->folders, a->folders);
            QCOMPARE(b->listFiles, a->listFiles);
            QCOMPARE(b->boxes, a->boxes);
            QCOMPARE(b->counts, a->counts);
            QCOMPARE(b->tree, a->tree);
        }
    }
}

void TstParallelCreation::sameAsOneAtATime_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("failures"); // how many the one-at-a-time run names

    auto lines = [](const QStringList& l) { return (l.join("\r\n") + "\r\n").toLatin1(); };

    QStringList shared;
    for (int i = 0; i < 300; ++i)
        shared << QStringLiteral("C:\\s\\p%1\\q%2\\leaf%3").arg(i % 5).arg(i % 7).arg(i);
    QTest::newRow("shared parents") << QStringList{} << lines(shared) << 0;

    QStringList deep;
    for (int i = 0; i < 120; ++i)
        deep << QStringLiteral("C:\\d\\a\\b\\c\\e\\f%1\\g\\h%2").arg(i % 3).arg(i % 11);
    QTest::newRow("deep shared parents, repeated") << QStringList{} << lines(deep) << 0;

    QTest::newRow("a file in the way at several levels")
        << QStringList{"file w\\f1", "file w\\a\\f2", "file w\\a\\b\\f3", "dir w\\a\\b\\ok"}
        << lines({"C:\\w\\f1\\x", "C:\\w\\a\\f2\\x\\y", "C:\\w\\a\\b\\new\\x", "C:\\w\\f1",
                  "C:\\w\\a\\b\\f3\\x", "C:\\w\\a\\b\\ok\\x", "C:\\w\\a\\f2", "C:\\w\\f1\\y\\z",
                  "C:\\w\\a\\b\\new\\y", "C:\\w\\a\\b\\f3", "C:\\w\\a\\c\\f2\\x"})
        << 7;

    QTest::newRow("links in the way")
        << QStringList{"dir real", "link w -> real", "link dangling -> nowhere/at/all", "file f",
                       "link tofile -> f"}
        << lines({"C:\\w\\x\\y", "C:\\dangling\\x", "C:\\tofile\\x\\y", "C:\\w\\x", "C:\\dangling",
                  "C:\\tofile", "C:\\w\\z"})
        << 4;

    QTest::newRow("invalid names")
        << QStringList{}
        << lines({"C:\\inv\\ok", "C:\\inv\\" + QString(300, u'n') + "\\x",
                  "C:\\inv\\" + QString(300, u'n'), "C:\\inv\\a*b\\c", "C:\\inv\\a|b",
                  "C:\\inv\\x\x01y\\z", "C:\\inv\\t\tab", "Q:\\missing\\drive", "7:\\digit",
                  "\\\\server\\share\\x", "C:\\inv\\ok\\below", "C:\\inv\\a:b", "///",
                  "C:\\inv\\" + QString(255, u'm')})
        << 10;

    QTest::newRow("the same folder twice and by other spellings")
        << QStringList{}
        << lines({"C:\\t\\x", "C:\\t\\x", "C:\\t\\\\x", "C:\\t\\.\\x", "C:\\t\\y\\..\\x",
                  "C:\\t\\x\\", "  C:\\t\\x  ", "C:\\t\\x?", "c:\\t\\x", "\"C:\\t\\x\"",
                  "C:\\t\\y\\x", "C:\\t\\y\\x", "C:\\t\\y", "C:\\t\\'y'"})
        << 0;

    // Creation drops trailing dots and spaces of each name: the run must
    // judge the folder it would make, not the name as written.
    QTest::newRow("names the creation trims")
        << QStringList{}
        << lines({"C:\\trail. \\x", "C:\\dots...", "C:\\sp \\y", "C:\\dots", "C:\\sp\\y."}) << 0;

    // Two spellings of one folder in different parents' lanes: whichever is
    // made first, the other finds it there.
    QStringList pairs;
    for (int i = 0; i < 300; ++i)
        pairs << QStringLiteral("C:\\r\\.\\a%1").arg(i) << QStringLiteral("C:\\r\\a%1.").arg(i);
    QTest::newRow("one folder by a trimmed and a dotted spelling")
        << QStringList{} << lines(pairs) << 0;

    QTest::newRow("parents after and before their children")
        << QStringList{}
        << lines({"C:\\n\\a\\b\\c", "C:\\n\\a", "C:\\n\\a\\b", "C:\\n\\a\\b\\c\\d", "C:\\n",
                  "C:\\n\\a\\x\\y", "C:\\n\\a\\x", "C:\\n\\a\\x\\y\\z", "C:\\n\\q\\r", "C:\\n\\q"})
        << 0;

    QTest::newRow("relative lines")
        << QStringList{"dir cwd\\old"}
        << lines({"C:\\a", "rel\\sub", "rel", "old\\new", ".\\dot\\x", "..\\up\\x", "rel\\sub"})
        << 0;

    QTest::newRow("every folder exists")
        << QStringList{"dir e\\a\\b", "dir e\\c", "dir e\\a\\d"}
        << lines({"C:\\e\\a\\b", "C:\\e", "C:\\e\\c", "C:\\e\\a\\d", "C:\\e\\a", "C:\\e\\a\\b"})
        << 0;

    // Many lines, with every kind of trouble above among them, in an order
    // that puts children before, after and beside their parents.
    QStringList mixed;
    QRandomGenerator random(20261213);
    for (int i = 0; i < 4000; ++i) {
        const int a = int(random.bounded(12));
        const int b = int(random.bounded(9));
        const int c = int(random.bounded(30));
        switch (random.bounded(10)) {
        case 0:
            mixed << QStringLiteral("C:\\m\\a%1").arg(a);
            break;
        case 1:
            mixed << QStringLiteral("C:\\m\\a%1\\b%2").arg(a).arg(b);
            break;
        case 2:
            mixed << QStringLiteral("C:\\m\\blocked\\b%1\\c%2").arg(b).arg(c);
            break;
        case 3:
            mixed << QStringLiteral("C:\\m\\a%1\\b%2\\bad*%3").arg(a).arg(b).arg(c);
            break;
        case 4:
            mixed << QStringLiteral("C:\\m\\a%1\\\\b%2\\c%3\\").arg(a).arg(b).arg(c);
            break;
        default:
            mixed << QStringLiteral("C:\\m\\a%1\\b%2\\c%3\\d%4").arg(a).arg(b).arg(c).arg(i % 4);
            break;
        }
    }
    QTest::newRow("many lines, many shared parents")
        << QStringList{"file m\\blocked", "dir m\\a3\\b3"} << lines(mixed) << -1;
}

void TstParallelCreation::sameAsOneAtATime()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, list);
    QFETCH(int, failures);

    TwoRuns one;
    compareWidths(setup, list, one);
    if (QTest::currentTestFailed())
        return;
    // The rows hold what they are meant to: the failures their name promises.
    if (failures >= 0)
        QCOMPARE(one.first.folders.size(), failures);
    else
        QVERIFY(one.first.folders.size() > 100);
    // A second run makes nothing and names what could not be made before,
    // and only that: a folder made the first time counts as one that exists.
    QCOMPARE(one.second.folders, one.first.folders);
    QCOMPARE(one.second.boxes, one.first.boxes);
    QCOMPARE(one.second.tree, one.first.tree);
    if (failures == 0)
        QCOMPARE(one.second.boxes, QStringList{"Done."});
}

void TstParallelCreation::unwritableParents_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("list");

    QStringList lines{"C:\\ro\\a",        "C:\\ro\\a\\b",       "C:\\ro\\inner\\x\\y",
                      "C:\\ro\\inner\\x", "C:\\ok\\x",          "C:\\ro\\a",
                      "C:\\shut\\x",      "C:\\shut",           "C:\\ro\\inner\\ro2\\z",
                      "C:\\ok\\y\\z",     "C:\\ro\\inner\\ro2", "C:\\ro\\inner\\w\\q"};
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("C:\\ro\\inner\\many%1\\leaf%2").arg(i % 13).arg(i);
    QTest::newRow("read-only and closed folders")
        << QStringList{"dir ro\\inner\\ro2", "dir shut", "mode 555 ro\\inner\\ro2", "mode 555 ro",
                       "mode 000 shut"}
        << (lines.join("\r\n") + "\r\n").toLatin1();
}

// Permission checks apply only to an ordinary user (see tests/CMakeLists.txt).
void TstParallelCreation::unwritableParents()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, list);
    if (::geteuid() == 0)
        QSKIP("root is never refused");

    TwoRuns one;
    compareWidths(setup, list, one);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(one.first.folders.size() >= 5);
    QVERIFY(one.first.folders.first().endsWith(" | Permission denied"));
    QCOMPARE(one.second.folders, one.first.folders);
}

void TstParallelCreation::driveDisappearsMidRun_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("many in flight") << Concurrency::CallPolicy().width;
}

// The drive's folder goes away while the run makes folders on it: the run
// still ends with its summary, and every line is either a folder made before
// it went or a failure named in the summary, in the order of the lines.
void TstParallelCreation::driveDisappearsMidRun()
{
    QFETCH(int, width);
    constexpr int count = 2000;
    constexpr int goneAt = 500;
    TestDrive drive;
    QVERIFY(drive.isValid());
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("C:\\s\\p%1\\leaf%2").arg(i % 20).arg(i);
    drive.writeFile("lists/list.txt", (lines.join("\r\n") + "\r\n").toLatin1());
    const QString moved = drive.outside() + "/moved";

    ScriptedWindowServices services;
    Core::RunProgress progress;
    progress.update = [&](const Core::RunCounts& c) {
        if (c.foldersDone == goneAt)
            QVERIFY(QDir().rename(drive.hostRoot(), moved));
    };
    const int threadsBefore = threadCount();
    Core::RunGuard busy;
    const Core::RunResult result =
        Core::runCreation(drive.context(callsOf(width)), {QStringLiteral("C:\\lists\\list.txt")},
                          services, busy, ReportAt::kCreation, ReportAt::kHelp, &progress);
    QCOMPARE_LE(threadCountSettled(threadsBefore), threadsBefore);
    QVERIFY(!busy.isBusy());
    QCOMPARE(result.end, Core::RunResult::End::Done);
    QVERIFY(!QFileInfo::exists(drive.hostRoot()));

    // The lines before the one being looked at when the folder went were made.
    QVERIFY(result.folders.size() > 0);
    QVERIFY(result.folders.size() <= size_t(count - goneAt + 1));
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        const bool made =
            QFileInfo(moved + QStringLiteral("/s/p%1/leaf%2").arg(i % 20).arg(i)).isDir();
        const bool failed = next < result.folders.size() && result.folders[next].what == lines[i];
        QVERIFY2(made != failed, qPrintable(lines[i]));
        if (i < goneAt - 1)
            QVERIFY2(made, qPrintable(lines[i]));
        if (failed) {
            QCOMPARE(result.folders[next].description, QStringLiteral("Path not found"));
            ++next;
        }
    }
    QCOMPARE(next, result.folders.size());
    const QStringList boxes = services.messageTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].startsWith(
        QStringLiteral("Done.\r\r%1 folders could not be created:\r").arg(result.folders.size())));
}

QTEST_GUILESS_MAIN(TstParallelCreation)
#include "tst_parallel_creation.moc"
