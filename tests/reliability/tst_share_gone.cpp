// A share that goes away in the middle of a creation run, as a network share
// does when its server or the network drops: the slow share (a FUSE file
// system, bench/slow_share.cpp) is mounted at C:\share and its process is
// killed while the run makes folders there, so every later call fails with
// "not connected". The run must come back, name what it could not make and
// leave no thread of its own behind.
#include "core/creation_run.h"
#include "core/plain_cause.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"
#include "support/thread_count.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Lines of the list, and how many the run must have looked at before the
// share goes; plenty are left for the share to vanish under.
constexpr int kLines = 4000;
constexpr int kDoneBeforeKill = 300;

// As CTest names it, or where the build puts it beside the tests.
QString slowShareProgram()
{
    const QString path = qEnvironmentVariable("BRIMWELL_SLOW_SHARE");
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bench/slow_share" : path;
}

bool isMounted(const QString& mountPoint)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = ' ' + QFile::encodeName(mountPoint) + ' ';
    return mounts.readAll().contains(needle);
}

// A dead share still hangs in the tree until it is unmounted.
void unmount(const QString& mountPoint)
{
    if (!isMounted(mountPoint))
        return;
    if (::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH) != 0)
        QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", mountPoint});
}

// Every folder below `root`, as paths relative to it with backslashes.
std::set<QString> foldersBelow(const QString& root)
{
    std::set<QString> out;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(QDir(root).relativeFilePath(it.next()).replace(u'/', u'\\'));
    return out;
}

} // namespace

class TestShareGone : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Platform::setApplicationTitle("Brimwell"); }
    void shareVanishesMidRun();
};

void TestShareGone::shareVanishesMidRun()
{
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        QSKIP("no /dev/fuse: this machine cannot mount the slow share");
    const QString program = slowShareProgram();
    QVERIFY2(QFileInfo(program).isExecutable(),
             qPrintable("no slow share program at '" + program + "' (BRIMWELL_SLOW_SHARE)"));

    TestDrive drive;
    QVERIFY(drive.isValid());
    QTemporaryDir store;
    QVERIFY(store.isValid());
    const QString mountPoint = drive.makeFolder(QStringLiteral("share"));

    QProcess share;
    share.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Unmounted on every way out, before the drive's folder is removed.
    const auto unmountShare = qScopeGuard([&] {
        if (share.state() != QProcess::NotRunning) {
            ::kill(pid_t(share.processId()), SIGKILL);
            share.waitForFinished(5000);
        }
        unmount(mountPoint);
    });
    share.start(program, {"-f", "-o", "delay_us=1000", store.path(), mountPoint});
    QVERIFY2(share.waitForStarted(5000), qPrintable(share.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(isMounted(mountPoint) || share.state() == QProcess::NotRunning,
                              "the slow share did not mount", 10000);
    QVERIFY2(isMounted(mountPoint),
             qPrintable("the slow share did not mount: " + share.readAllStandardError()));
    const pid_t sharePid = pid_t(share.processId());

    QByteArray lines;
    for (int n = 0; n < kLines; ++n)
        lines += QStringLiteral("C:\\share\\gone\\p%1\\leaf%2\r\n").arg(n % 20).arg(n).toLatin1();
    drive.writeFile(QStringLiteral("lists/share.txt"), lines);

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool hung = false;
    std::atomic<qint64> done{0};
    Core::RunProgress progress;
    progress.update = [&](const Core::RunCounts& counts) {
        done.store(counts.foldersDone);
        changed.notify_all();
    };

    const int threadsBefore = threadCount();

    // Once some folders are made, notes which folders the share holds, lets
    // the calls that were under way come back (a while, but never so long
    // that a quick run could end first), then kills the share.
    std::set<QString> madeBeforeKill;
    bool killed = false;
    std::thread killer([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished || done.load() >= kDoneBeforeKill; });
        if (finished)
            return;
        lock.unlock();
        madeBeforeKill = foldersBelow(store.path());
        std::this_thread::sleep_for(50ms);
        lock.lock();
        changed.wait_for(lock, 250ms, [&] { return finished || done.load() >= kLines / 2; });
        if (!finished)
            killed = ::kill(sharePid, SIGKILL) == 0;
    });
    // A run that waits for the dead share forever fails the test: first the
    // share's connection is cut, which frees any call stuck in it, and if the
    // run still does not come back the whole test stops.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, 20s, [&] { return finished; }))
            return;
        hung = true;
        ::kill(sharePid, SIGKILL);
        if (changed.wait_for(lock, 10s, [&] { return finished; }))
            return;
        unmount(mountPoint);
        std::fprintf(stderr, "FAIL: the creation run did not return after the share went away\n");
        std::abort();
    });

    Platform::ScriptedWindowServices services;
    Core::RunGuard busy;
    const Core::RunResult result =
        Core::runCreation(drive.context(), {QStringLiteral("C:\\lists\\share.txt")}, services, busy,
                          ReportAt::kCreation, ReportAt::kHelp, &progress);
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    changed.notify_all();
    killer.join();
    watchdog.join();

    QVERIFY2(!hung, "the run took more than 20 s: it waited on the dead share");
    QVERIFY2(killed, "the run ended before the share went away");
    QVERIFY(!busy.isBusy());
    QCOMPARE(result.end, Core::RunResult::End::Done);
    QVERIFY2(!madeBeforeKill.empty(), "nothing was made before the share went away");

    // The run ends with one box, the summary, which names failed folders.
    QCOMPARE(services.calls.size(), size_t(1));
    const QString summary = services.messageTexts().constLast();
    QVERIFY(!result.folders.empty());
    QVERIFY(summary.startsWith(QStringLiteral("Done.\r\r")));
    QVERIFY(summary.contains(result.folders.front().what));
    QCOMPARE(services.calls.front().icon, Platform::WindowServices::Icon::Warning);

    // Each failure says why; none is a folder made before the share went; no
    // line is lost: each folder was either made or named.
    const QString prefix = QStringLiteral("C:\\share\\");
    std::set<QString> named;
    for (const Core::RunFailure& f : result.folders) {
        QVERIFY2(!f.description.isEmpty(), qPrintable(f.what));
        QCOMPARE(Core::plainCause(f, Core::FailedItem::Folder),
                 QStringLiteral("the share does not answer"));
        QVERIFY2(f.what.startsWith(prefix), qPrintable(f.what));
        const QString relative = f.what.mid(prefix.size());
        QVERIFY2(!madeBeforeKill.count(relative),
                 qPrintable(f.what + " was made before the share went away"));
        named.insert(relative);
    }
    const std::set<QString> madeInAll = foldersBelow(store.path());
    qInfo("%zu folders made before the share went, %zu in all, %zu named as not made",
          madeBeforeKill.size(), madeInAll.size(), named.size());
    for (int n = 0; n < kLines; ++n) {
        const QString relative = QStringLiteral("gone\\p%1\\leaf%2").arg(n % 20).arg(n);
        QVERIFY2(madeInAll.count(relative) || named.count(relative),
                 qPrintable(relative + " was neither made nor named"));
    }

    // No thread of the run outlives it.
    QCOMPARE_LE(threadCountSettled(threadsBefore), threadsBefore);
}

QTEST_GUILESS_MAIN(TestShareGone)
#include "tst_share_gone.moc"
