// Undoing a run loses nothing: after a run made its folders, the tree is
// changed the ways a user or another program might change it, and the undo
// must remove exactly the folders the run made that are still empty and
// still the very folders made, never follow a link, never touch a file or a
// folder that was there before. Damaged, cut-short and killed journals undo
// what they can read and say what they could not.
#include "core/creation_run.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"
#include "support/thread_count.h"
#include "undo/folder_removal.h"
#include "undo/recorded_run.h"
#include "undo/run_journal.h"
#include "undo/undo_last_run.h"

#include <QtTest>

#include <csignal>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Why = Undo::KeptFolder::Why;

// What stands at each path below a host folder, links not followed: "d" a
// folder, "l:<target>" a link, "f:<contents>" a file.
std::map<QString, QByteArray> scan(const QString& root)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QFileInfo info(path);
        if (info.isSymLink()) {
            out[relative] = "l:" + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            out[relative] = "d";
        } else {
            QFile f(path);
            out[relative] = f.open(QIODevice::ReadOnly) ? "f:" + f.readAll() : "f?";
        }
    }
    return out;
}

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

bool removeFolder(const QString& host)
{
    return ::rmdir(QFile::encodeName(host).constData()) == 0;
}

// A folder put back under the same name: made while the old one still
// exists, so it cannot have the old one's node.
bool replaceFolder(const QString& host)
{
    const QString fresh = host + QLatin1String(".new");
    return QDir().mkdir(fresh) && removeFolder(host) && QDir().rename(fresh, host);
}

// What is done to the tree between the run and its undo.
enum class Change {
    None,
    FileInMadeFolder,
    MadeFolderRemovedByUser,
    TreeRemovedByUser,
    MadeFolderReplacedByLink,
    MadeFolderReplacedByFolder,
    ParentReplacedByLink,
    FileWhereFolderWas,
    FolderMovedAway,
    TreeMadeAgainByHand,
};

// Owner rights on every folder below `root`, a folder before what is in it;
// links are left alone.
void openUpForRemoval(const QString& root)
{
    const QFileInfo info(root);
    if (info.isSymLink() || !info.isDir())
        return;
    QFile::setPermissions(root, info.permissions() | QFile::ReadOwner | QFile::WriteOwner |
                                    QFile::ExeOwner);
    const QStringList names =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        openUpForRemoval(root + u'/' + name);
}

// Calls spread over `width` threads, which come in at once even on a local
// disk; width 1: one at a time.
Concurrency::CallPolicy callsOf(int width)
{
    Concurrency::CallPolicy calls;
    calls.width = width;
    calls.slowCall = std::chrono::nanoseconds(0);
    return calls;
}

// What a removal found, its paths relative to `root`, and the tree after it.
struct RemovalSeen {
    qsizetype removed = 0;
    qsizetype gone = 0;
    QStringList kept; // "path why", in the outcome's order
    std::map<QString, QByteArray> tree;
};

RemovalSeen seen(const Undo::RemovalOutcome& outcome, const QString& root)
{
    RemovalSeen out{outcome.removed, outcome.gone, {}, scan(root)};
    for (const Undo::KeptFolder& k : outcome.kept)
        out.kept << QString::fromLocal8Bit(k.hostPath).mid(root.size()) + u' ' +
                        QString::number(int(k.why));
    return out;
}

// Why a record could not be kept, for a failed check's message.
QString problemText(const std::optional<Platform::FsFailure>& problem)
{
    return problem ? problem->text() : QString();
}

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Platform::WindowServices::Answer)

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nothingLost_data();
    void nothingLost();
    void unremovableFolderIsKept();
    void questionAndAnswers_data();
    void questionAndAnswers();
    void reportLists_data();
    void reportLists();
    void damagedJournal_data();
    void damagedJournal();
    void journalRecordsOnlyWhatTheRunMade();
    void laterRunReplacesTheRecord();
    void runsInOneMillisecondAreKeptApart();
    void unprovenFolderIsKept();
    void manyThreadsEachRecordedOnce();
    void killedRunIsUndone();
    void stoppedUndo_data();
    void stoppedUndo();
    void unrecordedRunUndoesNothing_data();
    void unrecordedRunUndoesNothing();
    void runStillGoingKeepsItsRecord();
    void recordThatIsALinkIsNotFollowed();
    void wideRemovalMatchesOneAtATime_data();
    void wideRemovalMatchesOneAtATime();
    void wideRemovalOnDeepPathsKeepsDescriptors();

private:
    // Runs the creation over one list file of `lines` with the journal on,
    // as the window runs it.
    void runJournaled(const QStringList& lines);
    // The undo without its question; its one box's text.
    Undo::UndoResult undo(QString* text = nullptr);
    // Writes a journal of the given bytes as the last run's.
    void writeJournal(const QByteArray& bytes);
    Undo::MadeFolder madeFolder(const QString& relative) const;
    // Chains and rows of siblings below `top`, some changed after the run;
    // the made folders in a scrambled order.
    std::vector<Undo::MadeFolder> makeMixedTree(const QString& top);

    std::unique_ptr<TestDrive> m_drive;
};

void TestUndo::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
}

void TestUndo::cleanup()
{
    // Folders left read-only by a test must not keep the drive from going.
    // No chmod process: a fork after the run's threads have started is
    // beyond ThreadSanitizer.
    if (m_drive)
        openUpForRemoval(m_drive->hostRoot());
    m_drive.reset();
}

void TestUndo::runJournaled(const QStringList& lines)
{
    m_drive->writeFile("lists\\l.txt", lines.join(u'\n').toUtf8());
    Platform::ScriptedWindowServices services;
    Core::RunGuard busy;
    const Undo::RecordedRun run =
        Undo::runRecorded(m_drive->context(), {QStringLiteral("C:\\lists\\l.txt")}, services, busy,
                          ReportAt::kCreation, ReportAt::kHelp);
    QVERIFY2(!run.recordProblem, qPrintable(problemText(run.recordProblem)));
    QCOMPARE(services.messageTexts(), QStringList{QStringLiteral("Done.")});
}

Undo::UndoResult TestUndo::undo(QString* text)
{
    Platform::ScriptedWindowServices services;
    const Undo::UndoResult result =
        Undo::undoLastRun(m_drive->context(), services, Undo::UndoAsk::DontAsk);
    if (text && !services.messageTexts().isEmpty())
        *text = services.messageTexts().constLast();
    return result;
}

void TestUndo::writeJournal(const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(m_drive->stateFolder()));
    QFile f(m_drive->stateFolder() + QLatin1String("/run-0000001700000000000-1.journal"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

Undo::MadeFolder TestUndo::madeFolder(const QString& relative) const
{
    const QByteArray host = QFile::encodeName(m_drive->host(relative));
    return {host, Platform::folderFacts(host.constData())};
}

// The run makes u\a, u\a\b, u\a\c, u\d and u\pre\x; u and u\pre were there
// before, with a file in u\pre. `removed`: what the undo takes away of the
// tree as it stands after the change; everything else stays as it is. A
// made folder whose content the user changed is kept as changed, even once
// empty again.
void TestUndo::nothingLost_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<int>("notEmpty");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("outOfReach");

    const QStringList all{"u/a/b", "u/a/c", "u/a", "u/d", "u/pre/x"};
    QTest::newRow("untouched: every made folder goes") << Change::None << all << 0 << 0 << 0;
    QTest::newRow("a file in a made folder keeps it and its parents")
        << Change::FileInMadeFolder << QStringList{"u/a/c", "u/d", "u/pre/x"} << 1 << 1 << 0;
    QTest::newRow("a made folder the user removed is gone, its parent changed")
        << Change::MadeFolderRemovedByUser << QStringList{"u/a/c", "u/d", "u/pre/x"} << 0 << 1 << 0;
    QTest::newRow("a made tree the user removed is gone")
        << Change::TreeRemovedByUser << QStringList{"u/d", "u/pre/x"} << 0 << 0 << 0;
    QTest::newRow("a link where a made folder was stays, its target too")
        << Change::MadeFolderReplacedByLink << QStringList{"u/a/b", "u/a/c", "u/a", "u/pre/x"} << 0
        << 0 << 0;
    QTest::newRow("another folder put back under the same name stays")
        << Change::MadeFolderReplacedByFolder << QStringList{"u/a/b", "u/a/c", "u/a", "u/pre/x"}
        << 0 << 0 << 0;
    QTest::newRow("the same folders made again by hand stay")
        << Change::TreeMadeAgainByHand << QStringList{"u/d", "u/pre/x"} << 0 << 0 << 0;
    QTest::newRow("a parent replaced by a link is not followed")
        << Change::ParentReplacedByLink << QStringList{"u/d", "u/pre/x"} << 0 << 0 << 2;
    QTest::newRow("a file where a made folder was stays")
        << Change::FileWhereFolderWas << QStringList{"u/a/b", "u/d", "u/pre/x"} << 0 << 1 << 0;
    QTest::newRow("made folders moved elsewhere are not chased")
        << Change::FolderMovedAway << QStringList{"u/a/c", "u/pre/x"} << 0 << 1 << 0;
}

void TestUndo::nothingLost()
{
    QFETCH(Change, change);
    QFETCH(QStringList, removed);
    QFETCH(int, notEmpty);
    QFETCH(int, changed);
    QFETCH(int, outOfReach);

    m_drive->writeFile("u\\pre\\keep.txt", "before the run");
    m_drive->writeFile("other\\inner\\held.txt", "elsewhere");
    m_drive->makeFolder("other\\empty");
    runJournaled({"C:\\u\\a\\b", "C:\\u\\a\\c", "C:\\u\\d", "C:\\u\\pre\\x"});
    for (const char* made : {"u\\a\\b", "u\\a\\c", "u\\d", "u\\pre\\x"})
        QVERIFY(m_drive->isFolder(QString::fromLatin1(made)));
    // The user comes later than the drive's time step after the run.
    QThread::msleep(30);

    const auto host = [&](const char* relative) {
        return m_drive->host(QString::fromLatin1(relative));
    };
    switch (change) {
    case Change::None:
        break;
    case Change::FileInMadeFolder:
        m_drive->writeFile("u\\a\\b\\new.txt", "made after the run");
        break;
    case Change::MadeFolderRemovedByUser:
        QVERIFY(removeFolder(host("u/a/b")));
        break;
    case Change::TreeRemovedByUser:
        QVERIFY(QDir(host("u/a")).removeRecursively());
        break;
    case Change::MadeFolderReplacedByLink:
        // A link to an empty folder: followed, the undo could take it.
        QVERIFY(removeFolder(host("u/d")));
        QVERIFY(makeLink(host("other/empty"), host("u/d")));
        break;
    case Change::MadeFolderReplacedByFolder:
        QVERIFY(replaceFolder(host("u/d")));
        break;
    case Change::ParentReplacedByLink:
        // The very folders made, with their nodes, now behind a link: a walk
        // that followed it would find them and take them.
        QVERIFY(QDir().rename(host("u/a"), host("other/moved")));
        QVERIFY(makeLink(host("other/moved"), host("u/a")));
        break;
    case Change::FileWhereFolderWas:
        QVERIFY(removeFolder(host("u/a/c")));
        m_drive->writeFile("u\\a\\c", "a file now");
        break;
    case Change::FolderMovedAway:
        QVERIFY(QDir().rename(host("u/a/b"), host("other/b")));
        QVERIFY(QDir().rename(host("u/d"), host("other/d")));
        break;
    case Change::TreeMadeAgainByHand:
        // The file system may hand the new folders the numbers of the old.
        QVERIFY(QDir(host("u/a")).removeRecursively());
        QVERIFY(QDir().mkpath(host("u/a/b")));
        QVERIFY(QDir().mkpath(host("u/a/c")));
        break;
    }

    const std::map<QString, QByteArray> before = scan(m_drive->outside());
    QString text;
    const Undo::UndoResult result = undo(&text);
    QCOMPARE(result.end, Undo::UndoResult::End::Done);

    std::map<QString, QByteArray> expected = before;
    for (const QString& r : removed)
        QVERIFY2(expected.erase(QLatin1String("c/") + r) == 1, qPrintable(r));
    QCOMPARE(scan(m_drive->outside()), expected);
    QCOMPARE(result.removal.removed, qsizetype(removed.size()));
    const auto kept = [&](Why why) {
        return int(std::count_if(result.removal.kept.begin(), result.removal.kept.end(),
                                 [&](const Undo::KeptFolder& k) { return k.why == why; }));
    };
    QCOMPARE(kept(Why::NotEmpty), notEmpty);
    QCOMPARE(kept(Why::Changed), changed);
    QCOMPARE(kept(Why::OutOfReach), outOfReach);
    QCOMPARE(int(result.removal.kept.size()), notEmpty + changed + outOfReach);
    QCOMPARE(result.nothingLeft(), notEmpty + changed + outOfReach == 0);
    QVERIFY(text.startsWith(QStringLiteral("Removed %1 folder").arg(removed.size())));

    // Once undone, the run is forgotten, whatever was kept.
    QCOMPARE(undo(&text).end, Undo::UndoResult::End::NothingToUndo);
    QCOMPARE(text, QStringLiteral("Nothing to undo."));
    QCOMPARE(scan(m_drive->outside()), expected);
}

// A made folder in a parent the user may not write to cannot be removed: it
// is kept and said, its parent kept as not empty, and the rest goes.
void TestUndo::unremovableFolderIsKept()
{
    if (::geteuid() == 0)
        QSKIP("root may remove anything; runs as an ordinary user too");
    runJournaled({"C:\\u\\a\\b", "C:\\u\\d"});
    QVERIFY(QFile::setPermissions(m_drive->host("u/a"), QFile::ReadOwner | QFile::ExeOwner));
    const std::map<QString, QByteArray> before = scan(m_drive->outside());
    QString text;
    const Undo::UndoResult result = undo(&text);
    std::map<QString, QByteArray> expected = before;
    expected.erase(QStringLiteral("c/u/d"));
    QCOMPARE(scan(m_drive->outside()), expected);
    QCOMPARE(result.removal.removed, 1);
    QCOMPARE(result.removal.kept.size(), size_t(3)); // b refused, a and u hold it
    QCOMPARE(result.removal.kept[0].why, Why::CannotRemove);
    QCOMPARE(result.removal.kept[0].failure.hostErrno, EACCES);
    QVERIFY(!result.nothingLeft());
    QVERIFY2(text.contains(QStringLiteral("1 folder could not be removed:\r") +
                           QStringLiteral("C:\\u\\a\\b (")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("2 folders were kept because they are not empty:\r"
                                         "C:\\u\\a\rC:\\u")));
}

// The question names the count and the run's time; No leaves everything
// and the run can still be undone; Yes removes.
void TestUndo::questionAndAnswers_data()
{
    QTest::addColumn<Platform::WindowServices::Answer>("answer");
    QTest::addColumn<bool>("removes");
    QTest::newRow("yes") << Platform::WindowServices::Answer::Yes << true;
    QTest::newRow("no") << Platform::WindowServices::Answer::No << false;
}

void TestUndo::questionAndAnswers()
{
    QFETCH(Platform::WindowServices::Answer, answer);
    QFETCH(bool, removes);
    const QDateTime started = QDateTime(QDate(2026, 12, 13), QTime(8, 1), Qt::LocalTime);
    QByteArray journal = Undo::journalHeader(started.toUTC());
    for (int i = 0; i < 1200; ++i) {
        const QString rel = QStringLiteral("q\\f%1").arg(i);
        m_drive->makeFolder(rel);
        journal += Undo::journalRecord(madeFolder(rel));
    }
    writeJournal(journal);

    Platform::ScriptedWindowServices services;
    services.answers.push_back(answer);
    const Undo::UndoResult result =
        Undo::undoLastRun(m_drive->context(), services, Undo::UndoAsk::Ask);
    QCOMPARE(services.calls.front().text,
             QStringLiteral("Remove the 1,200 folders that the run of 13 Dec 2026 08:01 created? "
                            "Folders that now hold anything are kept."));
    QCOMPARE(services.calls.front().buttons, Platform::WindowServices::Buttons::YesNo);
    QCOMPARE(m_drive->exists("q\\f0"), !removes);
    if (removes) {
        QCOMPARE(services.messageTexts().constLast(), QStringLiteral("Removed 1,200 folders."));
        QCOMPARE(services.calls.back().icon, Platform::WindowServices::Icon::None);
        QCOMPARE(undo().end, Undo::UndoResult::End::NothingToUndo);
    } else {
        QCOMPARE(result.end, Undo::UndoResult::End::Declined);
        QCOMPARE(services.calls.size(), size_t(1));
        QCOMPARE(undo().removal.removed, 1200);
    }
}

// At most ten folders a section, in the order the run made them, then how
// many more; singular forms for one.
void TestUndo::reportLists_data()
{
    QTest::addColumn<int>("notEmpty");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1
                         << "Removed 1 folder.\r\r1 folder was kept because it is not empty:\r"
                            "C:\\r\\k0";
    QString twelve =
        QStringLiteral("Removed 1 folder.\r\r12 folders were kept because they are not empty:");
    for (int k = 0; k < 10; ++k)
        twelve += QStringLiteral("\rC:\\r\\k%1").arg(k);
    QTest::newRow("twelve") << 12 << twelve + QStringLiteral("\r... and 2 more.");
}

void TestUndo::reportLists()
{
    QFETCH(int, notEmpty);
    QFETCH(QString, expected);
    QByteArray journal = Undo::journalHeader(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < notEmpty; ++i) {
        const QString rel = QStringLiteral("r\\k%1").arg(i);
        m_drive->writeFile(rel + QStringLiteral("\\file"), "x");
        journal += Undo::journalRecord(madeFolder(rel));
    }
    m_drive->makeFolder("r\\gone");
    journal += Undo::journalRecord(madeFolder("r\\gone"));
    writeJournal(journal);
    Platform::ScriptedWindowServices services;
    Undo::undoLastRun(m_drive->context(), services, Undo::UndoAsk::DontAsk);
    QCOMPARE(services.messageTexts(), QStringList{expected});
    QCOMPARE(services.calls.back().icon, Platform::WindowServices::Icon::Warning);
}

// A journal damaged on disk: what can be read is undone, what cannot is
// left and counted. `good` folders are recorded whole; the damage touches
// the record of the folder "hit".
void TestUndo::damagedJournal_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<bool>("hitRemains");
    QTest::addColumn<QString>("textHas");

    const QString cut =
        QStringLiteral("The record of 1 folder could not be read; it was left as it is.");
    QTest::newRow("cut short in the last record") << "cut" << 2 << 1 << true << cut;
    QTest::newRow("a byte changed in a path") << "flip" << 2 << 1 << true << cut;
    QTest::newRow("a record made to climb with ..") << "climb" << 2 << 1 << true << cut;
    QTest::newRow("first line damaged") << "header" << 3 << 0 << false << "Removed 3 folders.";
    QTest::newRow("not a journal at all")
        << "garbage" << 0 << 1 << true << "The record of 1 folder could not be read";
    QTest::newRow("empty: a run that could not keep its record")
        << "empty" << 0 << 0 << true << "could not be recorded; nothing to undo.";
    QTest::newRow("the folder's drive is not there")
        << "drive" << 2 << 0 << true << "its drive is not there:\rZ:\\";
    QTest::newRow("the folder's drive is there, the folder gone")
        << "gone" << 2 << 0 << false << "Removed 2 folders.";
}

void TestUndo::damagedJournal()
{
    QFETCH(QString, damage);
    QFETCH(int, removed);
    QFETCH(int, unreadable);
    QFETCH(bool, hitRemains);
    QFETCH(QString, textHas);

    for (const char* f : {"j\\one", "j\\two", "j\\hit"})
        m_drive->makeFolder(QString::fromLatin1(f));
    const QByteArray header = Undo::journalHeader(QDateTime::currentDateTimeUtc());
    const QByteArray good =
        Undo::journalRecord(madeFolder("j\\one")) + Undo::journalRecord(madeFolder("j\\two"));
    Undo::MadeFolder hit = madeFolder("j\\hit");
    QByteArray hitRecord = Undo::journalRecord(hit);
    QByteArray bytes = header + good + hitRecord;
    if (damage == u"cut") {
        bytes.chop(hitRecord.size() / 2);
    } else if (damage == u"flip") {
        bytes[bytes.size() - 3] = 'X';
    } else if (damage == u"climb") {
        // A record rebuilt with a valid check: the path is refused all the same.
        hit.hostPath = QFile::encodeName(m_drive->host("j/one/../hit"));
        bytes = header + good + Undo::journalRecord(hit);
    } else if (damage == u"header") {
        bytes[3] = '#';
    } else if (damage == u"garbage") {
        bytes = "\x01\x02 not\nwhat it seems\n";
    } else if (damage == u"empty") {
        bytes.clear();
    } else if (damage == u"drive") {
        // Recorded on a drive that was since taken away: the path leads
        // nowhere, on another device than the folder's.
        hit.hostPath = QFile::encodeName(m_drive->outside()) + "/unplugged/hit";
        hit.facts->identity.device += 1;
        bytes = header + good + Undo::journalRecord(hit);
    } else if (damage == u"gone") {
        QVERIFY(removeFolder(m_drive->host("j/hit")));
    }
    writeJournal(bytes);

    QString text;
    const Undo::UndoResult result = undo(&text);
    QVERIFY2(text.contains(textHas), qPrintable(text));
    QCOMPARE(result.removal.removed, removed);
    QCOMPARE(result.unreadable, unreadable);
    QCOMPARE(m_drive->isFolder("j\\hit"), hitRemains && damage != u"gone");
    QCOMPARE(m_drive->isFolder("j\\one"), removed == 0);
    QCOMPARE(result.nothingLeft(), unreadable == 0 && damage != u"drive");
    QCOMPARE(undo().end, Undo::UndoResult::End::NothingToUndo);
}

// The journal names the folders the run made, each once, as the very
// folders made; not the ones that were there, not the drive's folder.
void TestUndo::journalRecordsOnlyWhatTheRunMade()
{
    m_drive->makeFolder("there\\already");
    // "%" is escaped in the record, and read back.
    runJournaled({"C:\\there\\already", "C:\\there\\new\\deep", "C:\\there\\new", "C:\\Top",
                  "C:\\there\\already\\in", "C:\\Top\\50% off"});
    const std::optional<Undo::LastRun> run = Undo::readLastRun(m_drive->userFolders());
    QVERIFY(run);
    QVERIFY(run->started.isValid());
    QCOMPARE(run->unreadable, 0);
    std::vector<Undo::MadeFolder> expected;
    for (const char* rel :
         {"there\\new", "there\\new\\deep", "Top", "there\\already\\in", "Top\\50% off"}) {
        Undo::MadeFolder f = madeFolder(QString::fromLatin1(rel));
        f.hostPath =
            QFile::encodeName(QFileInfo(QString::fromLocal8Bit(f.hostPath)).canonicalFilePath());
        expected.push_back(f);
    }
    std::vector<Undo::MadeFolder> recorded = run->folders;
    const auto byPath = [](const auto& a, const auto& b) { return a.hostPath < b.hostPath; };
    std::sort(recorded.begin(), recorded.end(), byPath);
    std::sort(expected.begin(), expected.end(), byPath);
    QCOMPARE(recorded.size(), expected.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        // Each as made: a parent changed since, as the run made in it.
        QCOMPARE(recorded[i].hostPath, expected[i].hostPath);
        QVERIFY(recorded[i].facts && expected[i].facts);
        QCOMPARE(recorded[i].facts->identity, expected[i].facts->identity);
        QCOMPARE(recorded[i].facts->birth, expected[i].facts->birth);
        QCOMPARE(recorded[i].facts->mountId, expected[i].facts->mountId);
        QVERIFY(recorded[i].facts->changed <= expected[i].facts->changed);
    }
    QCOMPARE(run->listFiles, QStringList{QStringLiteral("C:\\lists\\l.txt")});
    QVERIFY(run->ended.isValid());
    // Kept where the state belongs, never beside the settings nor on the drive.
    QVERIFY(run->file.startsWith(m_drive->stateFolder() + u'/'));
}

// The last run is the one undone; a run that makes its first folder
// replaces the record of the run before.
void TestUndo::laterRunReplacesTheRecord()
{
    runJournaled({"C:\\first\\a"});
    QTest::qWait(5); // a later start time
    runJournaled({"C:\\second\\b"});
    QCOMPARE(QDir(m_drive->stateFolder()).entryList({"*.journal"}, QDir::Files).size(), 1);
    QCOMPARE(undo().removal.removed, 2);
    QVERIFY(m_drive->isFolder("first\\a"));
    QVERIFY(!m_drive->exists("second"));
}

// Back to back, many of these journals start within one millisecond: each
// one still keeps its record, and the last is the last run.
void TestUndo::runsInOneMillisecondAreKeptApart()
{
    const QByteArray root = QFile::encodeName(m_drive->hostRoot());
    for (int i = 0; i < 50; ++i) {
        Undo::RunJournal journal(m_drive->userFolders());
        const QByteArray made = root + "/quick" + QByteArray::number(i);
        QCOMPARE(::mkdir(made.constData(), 0755), 0);
        journal.folderMade(made, root.size(), Platform::folderFacts(made.constData()));
        QVERIFY2(!journal.problem(), qPrintable(problemText(journal.problem())));
    }
    const std::optional<Undo::LastRun> last = Undo::readLastRun(m_drive->userFolders());
    QVERIFY(last);
    QCOMPARE(last->folders.size(), size_t(1));
    QVERIFY(last->folders[0].hostPath.endsWith("/quick49"));
}

// A folder whose facts could not be taken when it was made is recorded as
// such: undo keeps it and says why, or counts it gone when nothing is there.
void TestUndo::unprovenFolderIsKept()
{
    const QByteArray root = QFile::encodeName(m_drive->hostRoot());
    m_drive->makeFolder("proven");
    m_drive->makeFolder("unproven");
    {
        Undo::RunJournal journal(m_drive->userFolders());
        journal.folderMade(root + "/proven", root.size(),
                           Platform::folderFacts((root + "/proven").constData()));
        journal.folderMade(root + "/unproven", root.size(), std::nullopt);
        journal.folderMade(root + "/gone", root.size(), std::nullopt);
        journal.finish();
        QVERIFY2(!journal.problem(), qPrintable(problemText(journal.problem())));
    }
    const std::optional<Undo::LastRun> last = Undo::readLastRun(m_drive->userFolders());
    QVERIFY(last);
    QCOMPARE(last->folders.size(), size_t(3));
    QCOMPARE(last->unreadable, 0);
    QString text;
    const Undo::UndoResult result = undo(&text);
    QCOMPARE(result.removal.removed, 1);
    QCOMPARE(result.removal.gone, 1);
    QVERIFY(m_drive->isFolder("unproven"));
    QCOMPARE(text,
             QStringLiteral("Removed 1 folder.\r\r1 folder was kept because the run could not "
                            "note which folder it made:\rC:\\unproven"));
}

// Threads hand their folders over while the journal records them: each
// folder is recorded once, however the hand-overs were split and whatever
// round of the journal's thread took them; a path too long to look up is
// left out without harming the records after it.
void TestUndo::manyThreadsEachRecordedOnce()
{
    const QByteArray root = QFile::encodeName(m_drive->hostRoot());
    constexpr int kThreads = 4;
    constexpr int kEach = 3000;
    std::set<QByteArray> expected;
    std::vector<std::vector<QByteArray>> paths(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        const QByteArray thread = root + "/t" + QByteArray::number(t);
        QCOMPARE(::mkdir(thread.constData(), 0755), 0);
        for (int i = 0; i < kEach; ++i) {
            paths[size_t(t)].push_back(thread + "/folder-with-a-longer-name-" +
                                       QByteArray::number(i));
            expected.insert(paths[size_t(t)].back());
        }
    }
    const QByteArray tooLong = root + '/' + QByteArray(Undo::RunJournal::kBlockSize + 10, 'x');
    {
        Undo::RunJournal journal(m_drive->userFolders());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    if (i == kEach / 2)
                        journal.folderMade(tooLong, root.size(), std::nullopt);
                    // Pauses let the journal's thread take rounds in between.
                    if (i % 250 == 0)
                        QThread::msleep(1);
                    const QByteArray& path = paths[size_t(t)][size_t(i)];
                    if (::mkdir(path.constData(), 0755) == 0)
                        journal.folderMade(path, root.size(),
                                           Platform::folderFacts(path.constData()));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QVERIFY2(!journal.problem(), qPrintable(problemText(journal.problem())));
    }
    const std::optional<Undo::LastRun> last = Undo::readLastRun(m_drive->userFolders());
    QVERIFY(last);
    QCOMPARE(last->unreadable, 0);
    std::multiset<QByteArray> recorded;
    for (const Undo::MadeFolder& folder : last->folders)
        recorded.insert(folder.hostPath);
    // Longer than a block, and without facts: recorded whole all the same.
    QCOMPARE(recorded.count(tooLong), size_t(kThreads));
    recorded.erase(tooLong);
    QCOMPARE(recorded.size(), expected.size());
    QVERIFY(std::equal(recorded.begin(), recorded.end(), expected.begin()));
}

// A --create run killed midway: what its journal holds is undone, and
// nothing that was there before the run is touched.
void TestUndo::killedRunIsUndone()
{
    const QString program = qEnvironmentVariable("BRIMWELL_BIN_DIR") + QLatin1String("/brimwell");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the program is not built");
    QByteArray list;
    for (int i = 0; i < 60000; ++i)
        list += QStringLiteral("C:\\k\\p%1\\f%2\r\n").arg(i % 300).arg(i).toLatin1();
    m_drive->writeFile("lists\\big.txt", list);
    m_drive->writeFile("k\\p7\\before.txt", "there before");
    const std::map<QString, QByteArray> before = scan(m_drive->host("k"));

    QProcess run;
    run.setProcessEnvironment(m_drive->processEnvironment());
    run.start(program, {QStringLiteral("--create"), m_drive->host("lists/big.txt")});
    QVERIFY(run.waitForStarted());
    // Killed once its journal holds records, or left to end if it is faster.
    const QDir state(m_drive->stateFolder());
    QDeadlineTimer deadline(60000);
    bool recorded = false;
    while (!recorded && !deadline.hasExpired() && run.state() == QProcess::Running) {
        const QStringList j = state.entryList({"*.journal"}, QDir::Files);
        recorded = !j.isEmpty() && QFileInfo(state.filePath(j.first())).size() > 4096;
        if (!recorded)
            QThread::msleep(2);
    }
    if (run.state() == QProcess::Running)
        ::kill(pid_t(run.processId()), SIGKILL);
    QVERIFY(run.waitForFinished(30000));
    if (run.exitStatus() != QProcess::CrashExit)
        qWarning("the run ended before it could be killed");

    const std::optional<Undo::LastRun> last = Undo::readLastRun(m_drive->userFolders());
    QVERIFY(last && !last->folders.empty());
    const Undo::UndoResult result = undo();
    // A recorded folder stays only when it holds folders the run made after
    // its journal was last written.
    QSet<QByteArray> notEmpty;
    for (const Undo::KeptFolder& k : result.removal.kept) {
        // Folders made in it after the last record changed it, or fill it.
        QVERIFY(k.why == Why::NotEmpty || k.why == Why::Changed);
        notEmpty.insert(k.hostPath);
    }
    for (const Undo::MadeFolder& f : last->folders)
        QVERIFY2(!QFileInfo::exists(QString::fromLocal8Bit(f.hostPath)) ||
                     notEmpty.contains(f.hostPath),
                 f.hostPath.constData());
    QCOMPARE(result.removal.removed + result.removal.gone + qsizetype(notEmpty.size()),
             qsizetype(last->folders.size()));
    // Nothing but folders is new, and all that was there before is still there.
    const std::map<QString, QByteArray> after = scan(m_drive->host("k"));
    for (const auto& [path, what] : before)
        QCOMPARE(after.count(path) ? after.at(path) : QByteArray(), what);
    for (const auto& [path, what] : after)
        QVERIFY2(what == "d" || before.count(path), qPrintable(path));
}

void TestUndo::stoppedUndo_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("damagedFirstLine");
    QTest::addColumn<int>("width");
    QTest::newRow("at once") << 0 << false << 1;
    QTest::newRow("after 7") << 7 << false << 1;
    QTest::newRow("after 7, first line damaged") << 7 << true << 1;
    QTest::newRow("at once, 8 threads") << 0 << false << 8;
    QTest::newRow("after 7, 8 threads") << 7 << false << 8;
}

// A stop leaves the folders not yet tried, deepest first, as they are, and
// only those recorded: the next undo names just them and takes them. With
// threads, the removals under way when the stop comes are finished and
// counted, and no parent is tried after it.
void TestUndo::stoppedUndo()
{
    QFETCH(int, stopAt);
    QFETCH(bool, damagedFirstLine);
    QFETCH(int, width);
    const QDateTime started = QDateTime(QDate(2026, 12, 13), QTime(8, 1), Qt::LocalTime);
    QByteArray journal = damagedFirstLine ? QByteArray("brimwell-journal 1 x\n")
                                          : Undo::journalHeader(started.toUTC());
    QStringList made;
    for (int p = 0; p < 3; ++p) {
        made << QStringLiteral("s\\p%1").arg(p);
        for (int f = 0; f < 4; ++f)
            made << QStringLiteral("s\\p%1\\f%2").arg(p).arg(f);
    }
    for (const QString& rel : made) {
        m_drive->makeFolder(rel);
        journal += Undo::journalRecord(madeFolder(rel));
    }
    writeJournal(journal);

    qsizetype done = 0;
    qsizetype total = 0;
    bool inOrder = true;
    bool onCallingThread = true;
    const std::thread::id caller = std::this_thread::get_id();
    const Undo::RemovalProgress progress{
        [&](qsizetype d, qsizetype t) {
            inOrder = inOrder && d == done + 1;
            onCallingThread = onCallingThread && std::this_thread::get_id() == caller;
            done = d;
            total = t;
        },
        [&] {
            onCallingThread = onCallingThread && std::this_thread::get_id() == caller;
            return done == stopAt;
        }};
    Platform::ScriptedWindowServices services;
    const Undo::UndoResult result = Undo::undoLastRun(m_drive->context(callsOf(width)), services,
                                                      Undo::UndoAsk::DontAsk, &progress);

    QCOMPARE(result.end, Undo::UndoResult::End::Stopped);
    QVERIFY(inOrder);
    QVERIFY(onCallingThread);
    QCOMPARE(done, result.removal.removed);
    QCOMPARE(total, stopAt == 0 ? 0 : made.size());
    // One at a time, the stop comes before the next folder; with threads,
    // the folders already under way are finished, but no parent is started.
    if (width == 1)
        QCOMPARE(result.removal.removed, qsizetype(stopAt));
    else
        QVERIFY(result.removal.removed >= stopAt && result.removal.removed <= 12);
    QVERIFY(result.removal.kept.empty());
    const qsizetype removed = result.removal.removed;
    const qsizetype left = made.size() - removed;
    QCOMPARE(qsizetype(result.removal.left.size()), left);
    QCOMPARE(services.messageTexts(),
             QStringList{QStringLiteral("Stopped.\r%1 of 15 folders were removed.\r\rThe other %2 "
                                        "folders are left for the next undo.")
                             .arg(removed)
                             .arg(left)});
    QCOMPARE(services.calls.back().icon, Platform::WindowServices::Icon::None);
    // Deepest first: no parent went before its folders. What is left is
    // what still stands, in the order the run made it.
    for (int p = 0; p < 3; ++p)
        QVERIFY(m_drive->isFolder(QStringLiteral("s\\p%1").arg(p)));
    QStringList standing;
    for (const QString& rel : made) {
        if (m_drive->exists(rel))
            standing << QString::fromLocal8Bit(madeFolder(rel).hostPath);
    }
    QStringList leftPaths;
    for (const Undo::MadeFolder& f : result.removal.left)
        leftPaths << QString::fromLocal8Bit(f.hostPath);
    QCOMPARE(leftPaths, standing);

    services.clear();
    services.answers.push_back(Platform::WindowServices::Answer::Yes);
    QCOMPARE(Undo::undoLastRun(m_drive->context(), services, Undo::UndoAsk::Ask).end,
             Undo::UndoResult::End::Done);
    // A damaged first line: the record's name still tells when the run was.
    const QString run = Undo::runDescription(
        damagedFirstLine ? QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC) : started, {});
    QCOMPARE(services.messageTexts(),
             (QStringList{QStringLiteral("Remove the %1 folders that %2 created? Folders that now "
                                         "hold anything are kept.")
                              .arg(left)
                              .arg(run),
                          QStringLiteral("Removed %1 folders.").arg(left)}));
    QVERIFY(!m_drive->exists("s\\p0"));
    QCOMPARE(undo().end, Undo::UndoResult::End::NothingToUndo);
}

// A run whose record cannot be kept (a full drive, a state folder it may
// not write to) leaves nothing older to be taken for it: undo says so and
// removes nothing, the first run's folders included.
void TestUndo::unrecordedRunUndoesNothing_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("state folder on a full drive") << "full";
    QTest::newRow("state folder not writable") << "read-only";
}

void TestUndo::unrecordedRunUndoesNothing()
{
    QFETCH(QString, why);
    const QByteArray state = QFile::encodeName(m_drive->stateFolder());
    runJournaled({"C:\\first\\kept"});
    bool mounted = false;
    if (why == u"full") {
        if (::geteuid() != 0)
            QSKIP("mounting a small drive needs root; the other row runs as an ordinary user");
        // The first run's record moves onto the small drive, which is then filled.
        const QByteArray aside = state + ".aside";
        QVERIFY(QDir().rename(QString::fromLocal8Bit(state), QString::fromLocal8Bit(aside)));
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(state)));
        QCOMPARE(::mount("tmpfs", state.constData(), "tmpfs", 0, "size=64k"), 0);
        mounted = true;
        for (const QString& f : QDir(QString::fromLocal8Bit(aside)).entryList(QDir::Files))
            QVERIFY(QFile::copy(QString::fromLocal8Bit(aside) + u'/' + f,
                                QString::fromLocal8Bit(state) + u'/' + f));
        QFile filler(QString::fromLocal8Bit(state) + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    } else {
        if (::geteuid() == 0)
            QSKIP("root may write anywhere; runs as an ordinary user too");
        QVERIFY(QFile::setPermissions(QString::fromLocal8Bit(state),
                                      QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(state.constData(), MNT_DETACH);
        QFile::setPermissions(QString::fromLocal8Bit(state),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    m_drive->writeFile("lists\\l.txt", "C:\\second\\made");
    {
        Platform::ScriptedWindowServices services;
        Core::RunGuard busy;
        const Undo::RecordedRun run =
            Undo::runRecorded(m_drive->context(), {QStringLiteral("C:\\lists\\l.txt")}, services,
                              busy, ReportAt::kCreation, ReportAt::kHelp);
        QVERIFY(run.recordProblem);
    }
    QVERIFY(m_drive->isFolder("second\\made"));
    QString text;
    undo(&text);
    QVERIFY2(text.startsWith(QStringLiteral("The last run (")) &&
                 text.endsWith(QStringLiteral(") could not be recorded; nothing to undo.")),
             qPrintable(text));
    QVERIFY(m_drive->isFolder("first\\kept"));
    QVERIFY(m_drive->isFolder("second\\made"));
}

// A run that starts while another still goes on leaves the other's record
// alone; the one that started last is the last run.
void TestUndo::runStillGoingKeepsItsRecord()
{
    const QByteArray root = QFile::encodeName(m_drive->hostRoot());
    const QDir state(m_drive->stateFolder());
    Undo::RunJournal first(m_drive->userFolders());
    first.aboutToMake();
    QCOMPARE(::mkdir(root + "/one", 0755), 0);
    first.folderMade(root + "/one", root.size(), Platform::folderFacts(root + "/one"));
    first.flush();
    QThread::msleep(2); // a later start
    {
        Undo::RunJournal second(m_drive->userFolders());
        second.aboutToMake();
        QCOMPARE(::mkdir(root + "/two", 0755), 0);
        second.folderMade(root + "/two", root.size(), Platform::folderFacts(root + "/two"));
    }
    QCOMPARE(state.entryList({"*.journal"}, QDir::Files).size(), 2);
    first.finish();
    QCOMPARE(undo().removal.removed, 1);
    QVERIFY(!m_drive->exists("two"));
    QVERIFY(m_drive->isFolder("one"));
}

// A link named like a record is not read through: undo ends at once, says
// the record could not be read and removes nothing.
void TestUndo::recordThatIsALinkIsNotFollowed()
{
    QVERIFY(QDir().mkpath(m_drive->stateFolder()));
    QVERIFY(makeLink(QStringLiteral("/dev/zero"),
                     m_drive->stateFolder() + QStringLiteral("/run-9999999999999-1-1.journal")));
    QString text;
    const Undo::UndoResult result = undo(&text);
    QCOMPARE(result.unreadable, 1);
    QCOMPARE(result.removal.removed, 0);
    QVERIFY2(text.contains(QStringLiteral("could not be read")), qPrintable(text));
}

std::vector<Undo::MadeFolder> TestUndo::makeMixedTree(const QString& top)
{
    std::vector<Undo::MadeFolder> made;
    const auto make = [&](const QString& rel) {
        m_drive->makeFolder(rel);
        made.push_back(madeFolder(rel));
    };
    make(top);
    // Chains five deep: a parent tried before the folder in it would be kept
    // as not empty.
    for (int c = 0; c < 30; ++c) {
        QString rel = top + QStringLiteral("\\c%1").arg(c);
        make(rel);
        for (int l = 1; l <= 4; ++l)
            make(rel += QStringLiteral("\\l%1").arg(l));
    }
    // Rows of siblings, many parents side by side.
    for (int p = 0; p < 20; ++p) {
        make(top + QStringLiteral("\\s%1").arg(p));
        for (int k = 0; k < 15; ++k)
            make(top + QStringLiteral("\\s%1\\leaf%2").arg(p).arg(k));
    }
    // Changed after the run: a file at the bottom of a chain and in one leaf,
    // a chain's lower part removed, a leaf replaced by another folder.
    m_drive->writeFile(top + QStringLiteral("\\c3\\l1\\l2\\l3\\l4\\new.txt"), "after");
    m_drive->writeFile(top + QStringLiteral("\\s5\\leaf7\\new.txt"), "after");
    if (!QDir(m_drive->host(top + QStringLiteral("/c7/l1/l2"))).removeRecursively() ||
        !replaceFolder(m_drive->host(top + QStringLiteral("/s9/leaf3"))))
        return {};
    // The record's order is not the removal's.
    std::vector<Undo::MadeFolder> scrambled;
    for (size_t step = 0; step < 7; ++step) {
        for (size_t i = step; i < made.size(); i += 7)
            scrambled.push_back(made[i]);
    }
    return scrambled;
}

void TestUndo::wideRemovalMatchesOneAtATime_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("2 threads") << 2;
    QTest::newRow("8 threads") << 8;
    QTest::newRow("64 threads") << 64;
}

// Folders of different parents removed at once find what one at a time
// finds, in the same order, and leave the same tree; no thread outlives the
// removal.
void TestUndo::wideRemovalMatchesOneAtATime()
{
    QFETCH(int, width);
    const std::vector<Undo::MadeFolder> one = makeMixedTree(QStringLiteral("one"));
    const std::vector<Undo::MadeFolder> wide = makeMixedTree(QStringLiteral("wide"));
    QCOMPARE(one.size(), size_t(471));
    QCOMPARE(wide.size(), one.size());
    const QString root = m_drive->hostRoot();

    const Undo::RemovalOutcome byOne = Undo::removeMadeFolders(one, callsOf(1));
    const RemovalSeen expected = seen(byOne, root + QLatin1String("/one"));
    // Chain c3 and leaf s5\leaf7 hold a file, s9 the folder put in; c7's
    // lower three and the replaced leaf are not the run's any more. Kept
    // deepest first; at one depth, parent by parent in the record's order.
    QCOMPARE(expected.removed, 458);
    QCOMPARE(expected.gone, 4);
    QCOMPARE(expected.kept,
             (QStringList{"/c3/l1/l2/l3/l4 0", "/c3/l1/l2/l3 0", "/c3/l1/l2 0", "/s5/leaf7 0",
                          "/c3/l1 0", "/s5 0", "/s9 0", "/c3 0", " 0"}));

    const int threadsBefore = threadCount();
    qsizetype updates = 0;
    const Undo::RemovalProgress progress{[&](qsizetype done, qsizetype) { updates = done; }, {}};
    const Undo::RemovalOutcome byMany = Undo::removeMadeFolders(wide, callsOf(width), &progress);
    QCOMPARE_LE(threadCountSettled(threadsBefore), threadsBefore);
    QVERIFY(!byMany.stopped());
    QCOMPARE(updates, qsizetype(wide.size()));
    const RemovalSeen found = seen(byMany, root + QLatin1String("/wide"));
    QCOMPARE(found.removed, expected.removed);
    QCOMPARE(found.gone, expected.gone);
    QCOMPARE(found.kept, expected.kept);
    QCOMPARE(found.tree, expected.tree);
}

// Each thread keeps its own walk down to the folders open: on deep paths,
// 64 of them together stay within the descriptors a process has by default.
void TestUndo::wideRemovalOnDeepPathsKeepsDescriptors()
{
    rlimit was{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &was), 0);
    if (was.rlim_max < 1024)
        QSKIP("fewer than 1,024 descriptors allowed");
    std::vector<Undo::MadeFolder> made;
    for (int c = 0; c < 64; ++c) {
        QString rel = QStringLiteral("deep\\c%1").arg(c);
        m_drive->makeFolder(rel);
        made.push_back(madeFolder(rel));
        for (int l = 0; l < 20; ++l) {
            rel += QStringLiteral("\\l%1").arg(l);
            m_drive->makeFolder(rel);
            made.push_back(madeFolder(rel));
        }
    }
    rlimit limited = was;
    limited.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    const Undo::RemovalOutcome outcome = Undo::removeMadeFolders(made, callsOf(64));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &was), 0);
    QCOMPARE(outcome.kept.size(), size_t(0));
    QCOMPARE(outcome.removed, qsizetype(made.size()));
    QCOMPARE(QDir(m_drive->host("deep")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{}));
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
