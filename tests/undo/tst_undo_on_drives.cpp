// Undo on the file systems users have, each mounted by the test: a folder
// the run made is taken only when its drive can prove it is that folder.
// ext4 hands a new folder the number of one just removed and keeps its
// numbers across a remount; exfat-fuse and a share's client make numbers up
// at each mount.
#include "platform/folder_identity.h"
#include "support/mounted_drive.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"
#include "undo/recorded_run.h"
#include "undo/undo_last_run.h"

#include <QDir>
#include <QtTest>

#include <csignal>

using Kind = MountedDrive::Kind;

Q_DECLARE_METATYPE(MountedDrive::Kind)

namespace {

enum class Change { None, MadeAgainByHand, Remounted, RemountedThenMadeAgain };

const QStringList kMade{"Work/2027/Drafts", "Work/2027/Final", "Work/2027", "Work"};

} // namespace

Q_DECLARE_METATYPE(Change)

class TestUndoOnDrives : public QObject {
    Q_OBJECT
private slots:
    void onlyWhatTheRunMade_data();
    void onlyWhatTheRunMade();
    void killedRunOnASlowShareIsRecorded();
};

// `removed`: whether the run's folders go; `remountKept`: whether undo
// keeps them, saying the drive was mounted again, and keeps their record.
void TestUndoOnDrives::onlyWhatTheRunMade_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("remountKept");

    const std::pair<const char*, Kind> kinds[] = {{"tmpfs", Kind::Tmpfs},
                                                  {"ext4", Kind::Ext4},
                                                  {"exFAT", Kind::ExFat},
                                                  {"slow share", Kind::SlowShare}};
    for (const auto& [name, kind] : kinds) {
        QTest::addRow("%s, untouched", name) << kind << Change::None << true << false;
        QTest::addRow("%s, made again by hand", name)
            << kind << Change::MadeAgainByHand << false << false;
        if (kind == Kind::Tmpfs)
            continue;
        const bool provable = kind == Kind::Ext4;
        QTest::addRow("%s, mounted again", name)
            << kind << Change::Remounted << provable << !provable;
        QTest::addRow("%s, mounted again, made again by hand", name)
            << kind << Change::RemountedThenMadeAgain << false << !provable;
    }
}

void TestUndoOnDrives::onlyWhatTheRunMade()
{
    QFETCH(Kind, kind);
    QFETCH(Change, change);
    QFETCH(bool, removed);
    QFETCH(bool, remountKept);

    MountedDrive stick(kind);
    if (!stick.isMounted())
        QSKIP(qPrintable(stick.whyNot()));
    TestDrive home;
    home.writeFile(QStringLiteral(".config/Quillfen.ini"),
                   "[Drives]\nE=" + QFile::encodeName(stick.root()) + '\n');
    home.writeFile(QStringLiteral("lists\\l.txt"),
                   "E:\\Work\\2027\\Drafts\r\nE:\\Work\\2027\\Final\r\n");
    home.restart();
    {
        Platform::ScriptedWindowServices services;
        Core::RunGuard busy;
        const Undo::RecordedRun run =
            Undo::runRecorded(home.context(), {QStringLiteral("C:\\lists\\l.txt")}, services, busy,
                              ReportAt::kCreation, ReportAt::kHelp);
        QVERIFY(!run.recordProblem);
        QCOMPARE(services.messageTexts(), QStringList{QStringLiteral("Done.")});
    }
    const QDir root(stick.root());
    const auto madeAgainByHand = [&] {
        QVERIFY(QDir(root.filePath(QStringLiteral("Work"))).removeRecursively());
        QVERIFY(root.mkpath(QStringLiteral("Work/2027/Drafts")));
        QVERIFY(root.mkpath(QStringLiteral("Work/2027/Final")));
    };
    // Later than the drive's time step after the run.
    QThread::msleep(30);
    switch (change) {
    case Change::None:
        break;
    case Change::MadeAgainByHand:
        madeAgainByHand();
        break;
    case Change::Remounted:
        QVERIFY2(stick.remount(), qPrintable(stick.whyNot()));
        break;
    case Change::RemountedThenMadeAgain:
        QVERIFY2(stick.remount(), qPrintable(stick.whyNot()));
        madeAgainByHand();
        break;
    }
    home.restart();

    Platform::ScriptedWindowServices services;
    const Undo::UndoResult result =
        Undo::undoLastRun(home.context(), services, Undo::UndoAsk::DontAsk);
    const QString text = services.messageTexts().value(0);
    for (const QString& made : kMade)
        QVERIFY2(root.exists(made) != removed, qPrintable(made + u'\n' + text));
    if (remountKept) {
        QCOMPARE(text, QStringLiteral("Removed 0 folders.\r\rKept 4 folders on E:: the drive was "
                                      "mounted again since the run, so Brimwell cannot tell its "
                                      "folders from others"));
        QVERIFY(!result.nothingLeft());
        // Still recorded: the next undo says the same, and takes nothing.
        services.clear();
        Undo::undoLastRun(home.context(), services, Undo::UndoAsk::DontAsk);
        QCOMPARE(services.messageTexts().value(0), text);
        for (const QString& made : kMade)
            QVERIFY(root.exists(made));
    } else {
        QCOMPARE(text, QStringLiteral("Removed %1 folders.").arg(removed ? 4 : 0));
        QVERIFY(result.nothingLeft());
    }
}

// On a share where every call takes a millisecond and nothing is cached, a
// --create run killed midway has recorded every folder it made up to its
// last moments, and none it did not make. The share's store, seen without
// the share, tells when each folder was made.
void TestUndoOnDrives::killedRunOnASlowShareIsRecorded()
{
    const QString program = qEnvironmentVariable("BRIMWELL_BIN_DIR") + QLatin1String("/brimwell");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the program is not built");
    MountedDrive share(Kind::SlowShare);
    if (!share.isMounted())
        QSKIP(qPrintable(share.whyNot()));
    TestDrive home;
    home.writeFile(QStringLiteral(".config/Quillfen.ini"),
                   "[Drives]\nE=" + QFile::encodeName(share.root()) + '\n');
    QByteArray list;
    for (int i = 0; i < 20000; ++i)
        list += QStringLiteral("E:\\k\\p%1\\f%2\r\n").arg(i % 200).arg(i).toLatin1();
    home.writeFile(QStringLiteral("lists\\big.txt"), list);

    QProcess run;
    run.setProcessEnvironment(home.processEnvironment());
    run.start(program, {QStringLiteral("--create"), home.host(QStringLiteral("lists/big.txt"))});
    QVERIFY(run.waitForStarted());
    const QDir made(share.store() + QStringLiteral("/k"));
    QDeadlineTimer deadline(60000);
    while (made.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() < 150 &&
           !deadline.hasExpired() && run.state() == QProcess::Running)
        QThread::msleep(20);
    // Then long enough for many folders to be well older than the kill.
    QThread::msleep(2000);
    QVERIFY2(run.state() == QProcess::Running, "the run ended before it could be killed");
    const QDateTime killed = QDateTime::currentDateTimeUtc();
    ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(30000));

    const std::optional<Undo::LastRun> last = Undo::readLastRun(home.userFolders());
    QVERIFY(last);
    QSet<QString> recorded;
    for (const Undo::MadeFolder& f : last->folders) {
        QVERIFY(f.facts);
        recorded.insert(QString::fromLocal8Bit(f.hostPath).mid(share.root().size()));
    }
    // Well before the kill means a second: the record is written every few
    // milliseconds, and a busy machine may hold its thread back a while.
    const QDateTime longBefore = killed.addMSecs(-1000);
    int madeLongBefore = 0;
    QDirIterator walk(share.store(), QDir::Dirs | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    QSet<QString> onDisk;
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = path.mid(share.store().size());
        onDisk.insert(relative);
        if (walk.fileInfo().birthTime().isValid() && walk.fileInfo().birthTime() < longBefore) {
            ++madeLongBefore;
            QVERIFY2(recorded.contains(relative), qPrintable(relative));
        }
    }
    for (const QString& r : recorded)
        QVERIFY2(onDisk.contains(r), qPrintable(r));
    qInfo("%lld folders made, %lld recorded, %d of them a second before the kill",
          qlonglong(onDisk.size()), qlonglong(recorded.size()), madeLongBefore);
}

QTEST_GUILESS_MAIN(TestUndoOnDrives)
#include "tst_undo_on_drives.moc"
