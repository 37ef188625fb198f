// List files that are not regular files: pipes, sockets, devices, terminals,
// folders, links to them. None may block, be read without end or fill the
// memory: the creation run reports them at step 116 and goes on, the preview
// stays as it was, and the adding operations never take them for files.
#include "core/creation_run.h"
#include "core/rftsfso.h"
#include "inputlist/add_folder.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "reliability/hostile_files.h"
#include "reliability/hostile_input.h"
#include "support/read_lines.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using Platform::ScriptedWindowServices;
using Kind = ScriptedWindowServices::Call::Kind;

namespace {

} // namespace

// Fixture for hostile paths: each test function and data row gets a fresh drive from init, and the
// socket or pty that `make` creates is kept alive in a member until cleanup, so the path stays
// what it claims to be for the whole test.
class TestPipesAndDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void creationRunReportsAndGoesOn_data();
    void creationRunReportsAndGoesOn();
    // Reuses the creation run's rows, so every hostile kind is also tried by both readers; the
    // "words" column is fetched only by the creation run test.
    void readersRefuse_data() { creationRunReportsAndGoesOn_data(); }
    void readersRefuse();
    // Same rows again: each kind is also clicked in the list view.
    void previewLeavesTheBoxAsItIs_data() { creationRunReportsAndGoesOn_data(); }
    void previewLeavesTheBoxAsItIs();
    void addingTakesOnlyRegularFiles();
    void growingFileStopsAtItsSizeWhenOpened();
    void sparseFileLargerThanMemory();

private:
    // The program-notation path of the hostile thing named by `kind`, made
    // in the drive (or a host device); "" when this machine has none.
    QString make(const QString& kind);

    // Created in init and reset in cleanup, so no row sees what an earlier row left in
    // lists/hostile.
    std::unique_ptr<TestDrive> m_drive;
    // Holds the socket from `make` so its path stays a socket until cleanup, which resets it
    // before the drive that contains it.
    std::unique_ptr<Hostile::Socket> m_socket;
    // Holds the pty from `make`; its slave name is the path under test, so it must outlive the
    // test body.
    std::unique_ptr<Hostile::Pty> m_pty;
    // Saved in init and restored first in cleanup, so the process no longer stands in the drive's
    // cwd folder when the drive is reset.
    QString m_oldCurrent;
};

void TestPipesAndDevices::initTestCase()
{
    Platform::setApplicationTitle("Brimwell");
}

void TestPipesAndDevices::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
    m_oldCurrent = QDir::currentPath();
    // The drive's cwd folder becomes the current one for the test; "lists" then holds every list
    // file and every hostile path made in the drive.
    QVERIFY(m_drive->enterFolder(m_drive->makeFolder("cwd")));
    m_drive->makeFolder("lists");
}

void TestPipesAndDevices::cleanup()
{
    // Order matters: the current folder is left first, then the socket and pty go, and the drive
    // that holds them goes last.
    QDir::setCurrent(m_oldCurrent);
    m_socket.reset();
    m_pty.reset();
    m_drive.reset();
}

// Every kind made in the drive lands at lists/hostile, so its program path is C:\lists\hostile. If
// the host refuses to create it, the result is empty and the caller skips the row.
QString TestPipesAndDevices::make(const QString& kind)
{
    // `host` is the host path of lists/hostile; `h` is its encoded bytes for the POSIX symlink
    // calls below.
    const QString host = m_drive->host("lists/hostile");
    const QByteArray h = QFile::encodeName(host);
    if (kind == "named pipe, no writer") {
        return Hostile::makeFifo(host) ? "C:\\lists\\hostile" : QString();
    }
    if (kind == "socket") {
        m_socket = std::make_unique<Hostile::Socket>(host);
        return m_socket->isValid() ? "C:\\lists\\hostile" : QString();
    }
    if (kind == "folder") {
        m_drive->makeFolder("lists/hostile");
        return "C:\\lists\\hostile";
    }
    // The pty lives outside the drive, so its path is the host slave name translated through the
    // drive environment rather than C:\lists\hostile.
    if (kind == "terminal (pty)") {
        m_pty = std::make_unique<Hostile::Pty>();
        return m_pty->slaveName().isEmpty()
                   ? QString()
                   : Platform::fromHostPath(m_drive->environment(), m_pty->slaveName());
    }
    // The link points to a device that never ends, so a reader that follows links without checking
    // would read without end.
    if (kind == "link to /dev/zero")
        return ::symlink("/dev/zero", h.constData()) == 0 ? "C:\\lists\\hostile" : QString();
    // The link points to a fifo at lists/fifo by its absolute host path. A reader that follows it
    // lands on a pipe with no writer.
    if (kind == "link to a named pipe") {
        const QString fifo = m_drive->host("lists/fifo");
        return Hostile::makeFifo(fifo) && ::symlink(QFile::encodeName(fifo), h.constData()) == 0
                   ? "C:\\lists\\hostile"
                   : QString();
    }
    // The relative target "hostile" resolves to the link itself, so any attempt to follow it fails
    // with ELOOP.
    if (kind == "link loop")
        return ::symlink("hostile", h.constData()) == 0 ? "C:\\lists\\hostile" : QString();
    // A host device, named through drive Z:.
    const QString device = "/" + kind;
    // For example, kind "dev/tty" is checked as /dev/tty on the host; a machine without that node
    // gives "" and the row is skipped.
    return QFileInfo::exists(device) ? Platform::fromHostPath(m_drive->environment(), device)
                                     : QString();
}

// "description" is the FsError description the readers give and the text of the step 116 report;
// "words" is the cause shown in brackets in the summary.
void TestPipesAndDevices::creationRunReportsAndGoesOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("words"); // what the summary says
    const QString access = "Path/File access error";
    const QString special = "is not a regular file";
    QTest::newRow("named pipe") << "named pipe, no writer" << access << special;
    QTest::newRow("socket") << "socket" << access << special;
    QTest::newRow("folder") << "folder" << access << "is a folder";
    QTest::newRow("/dev/zero") << "dev/zero" << access << special;
    QTest::newRow("/dev/urandom") << "dev/urandom" << access << special;
    QTest::newRow("/dev/tty") << "dev/tty" << access << special;
    QTest::newRow("/dev/null") << "dev/null" << access << special;
    QTest::newRow("pty") << "terminal (pty)" << access << special;
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << access << special;
    QTest::newRow("link to a pipe") << "link to a named pipe" << access << special;
    // A link loop is the only row that differs in both columns: "Path not found" as description,
    // and the system's text for ELOOP in the summary.
    QTest::newRow("link loop") << "link loop"
                               << "Path not found" << qt_error_string(ELOOP);
}

void TestPipesAndDevices::creationRunReportsAndGoesOn()
{
    QFETCH(QString, kind);
    QFETCH(QString, description);
    QFETCH(QString, words);
    // The hostile path sits between two good list files, so the test shows both that it is
    // reported and that the run reaches the list after it.
    const QString hostile = make(kind);
    if (hostile.isEmpty())
        QSKIP("this machine cannot make it");
    m_drive->writeFile("lists/before.txt", "C:\\before\r\n");
    m_drive->writeFile("lists/after.txt", "C:\\after\r\n");

    ScriptedWindowServices services;
    Core::RunGuard busy;
    Core::runCreation(m_drive->context(),
                      {"C:\\lists\\before.txt", hostile, "C:\\lists\\after.txt"}, services, busy,
                      ReportAt::kCreation, ReportAt::kHelp);

    // Exactly two boxes appear, the step 116 report and then the summary. For the folder row the
    // summary ends "C:\lists\hostile (is a folder)"; no extra box comes from a blocked or endless
    // read.
    QCOMPARE(services.messageTexts(),
             (QStringList{report116(description), "Done.\r\r1 list file could not be read:\r" +
                                                      hostile + " (" + words + ")"}));
    // The run guard must be released once the run returns, even though one list failed.
    QVERIFY(!busy.isBusy());
    // Each good list names one folder; both exist, so the hostile entry neither stopped the run
    // nor replaced its neighbours.
    QVERIFY(m_drive->isFolder("before"));
    QVERIFY(m_drive->isFolder("after"));
}

void TestPipesAndDevices::readersRefuse()
{
    QFETCH(QString, kind);
    QFETCH(QString, description);
    const QString hostile = make(kind);
    if (hostile.isEmpty())
        QSKIP("this machine cannot make it");

    // Both readers are tried in one row: first the line reader, then the whole-file reader.
    for (const bool whole : {false, true}) {
        try {
            if (whole)
                RFTSFSO::ReadWholeFile(m_drive->environment(), hostile);
            else
                RFTSFSO::ReadLines(m_drive->environment(), hostile);
            // Reached only if a reader returns instead of throwing; a blocked read would hang the
            // test here rather than fail.
            QFAIL("the reader gave a result");
        } catch (const Platform::FsError& e) {
            QCOMPARE(e.description(), description);
        }
    }
    // The probe the adding code relies on must agree with the readers for every kind.
    QVERIFY(!Platform::Fs::isRegularFile(m_drive->environment(), hostile));
}

// The box shows the last file previewed; a click on a hostile entry leaves it.
void TestPipesAndDevices::previewLeavesTheBoxAsItIs()
{
    QFETCH(QString, kind);
    const QString hostile = make(kind);
    if (hostile.isEmpty())
        QSKIP("this machine cannot make it");
    m_drive->writeFile("lists/good.txt", "C:\\good\r\n");

    ScriptedWindowServices services;
    InputList::Model list;
    // The good file is row 0 and the hostile path row 1, so the box holds the good file's text
    // before the hostile click.
    list.append(std::vector<QString>{"C:\\lists\\good.txt", hostile});
    ListView1 view(m_drive->context(), &list, services);
    // Counts every preview the view emits; the hostile click must add none.
    QSignalSpy previews(&view, &ListView1::previewText);

    view.setCurrentIndex(list.index(0));
    view.ListView1_Click();
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews.at(0).at(0).toString(), QStringLiteral("C:\\good\r\n"));

    view.setCurrentIndex(list.index(1));
    // `selectedPosition` is one-based: row 1 in the model is position 2.
    QCOMPARE(view.selectedPosition(), 2);
    view.ListView1_Click();
    // Still one preview, so the box keeps "C:\good\r\n".
    QCOMPARE(previews.size(), 1);
    // No message box or other service call: unlike the creation run, the preview says nothing
    // about the refusal.
    QVERIFY(services.calls.empty());
}

// A folder full of things that are not files: listing, the drop of the
// folder and "Add All Text File(s) In Folder" keep only the regular file.
void TestPipesAndDevices::addingTakesOnlyRegularFiles()
{
    // Each hostile entry is named *.txt, so only its kind, not its name, can keep it out of the
    // lists below.
    m_drive->writeFile("tree/real.txt", "C:\\x\r\n");
    QVERIFY(Hostile::makeFifo(m_drive->host("tree/pipe.txt")));
    Hostile::Socket socket(m_drive->host("tree/socket.txt"));
    QVERIFY(socket.isValid());
    m_drive->makeFolder("tree/folder.txt");
    QVERIFY(::symlink("/dev/zero", QFile::encodeName(m_drive->host("tree/zero.txt"))) == 0);
    QVERIFY(::symlink("missing", QFile::encodeName(m_drive->host("tree/dangling.txt"))) == 0);
    QVERIFY(::symlink("loop.txt", QFile::encodeName(m_drive->host("tree/loop.txt"))) == 0);

    // Names come back relative to the folder. A trailing backslash and the "*.*" pattern give the
    // same single name.
    QCOMPARE(AddFolder::ListFiles(m_drive->environment(), "C:\\tree", "*.txt"),
             QStringList{"real.txt"});
    QCOMPARE(AddFolder::ListFiles(m_drive->environment(), "C:\\tree\\", "*.*"),
             QStringList{"real.txt"});
    // QVERIFY2 carries the entry's name, so a failure says which kind was taken for a file.
    for (const char* name :
         {"pipe.txt", "socket.txt", "folder.txt", "zero.txt", "dangling.txt", "loop.txt"})
        QVERIFY2(!Platform::Fs::isRegularFile(m_drive->environment(), QString("C:\\tree\\") + name),
                 name);

    ScriptedWindowServices services;
    InputList::Model dropped;
    // Dropping the folder expands it to its regular files as full program paths.
    InputList::addDropped(m_drive->context(), {"C:\\tree"}, dropped, services);
    QCOMPARE(dropped.entries(), std::vector<QString>{"C:\\tree\\real.txt"});

    InputList::Model added;
    // Scripted answers for addAllInFolder: "txt" for its text input and C:\tree for its folder
    // choice.
    services.inputs.push_back("txt");
    services.folders.push_back("C:\\tree");
    InputList::addAllInFolder(
        m_drive->context(), added, services, nullptr, [](bool) {}, ReportAt::kAddAll);
    QCOMPARE(added.entries(), std::vector<QString>{"C:\\tree\\real.txt"});
    // Skipping the hostile entries raises no message box.
    QVERIFY(services.callsOf(Kind::MessageBox).empty());
}

// A writer keeps appending while the file is read: the read ends, and what it
// gives is the file's beginning, at least as long as it was before.
void TestPipesAndDevices::growingFileStopsAtItsSizeWhenOpened()
{
    // Each line is 9 bytes, so the file starts at 900000 bytes and 100000 lines before the writer
    // appends anything.
    const QByteArray line = "C:\\grow\r\n";
    QByteArray start;
    for (int i = 0; i < 100000; ++i)
        start += line;
    const QString host = m_drive->writeFile("lists/grow.txt", start);

    std::atomic<bool> stop{false};
    // The writer appends 100 lines per write, up to 20000 writes (2000000 lines), flushing each so
    // the reader can see the growth.
    std::thread writer([&] {
        QFile f(host);
        if (!f.open(QIODevice::Append))
            return;
        // Bounded, so a reader that chased the end could not run forever
        // either; it would only give more than the file's first part.
        for (int i = 0; i < 20000 && !stop; ++i) {
            f.write(line.repeated(100));
            f.flush();
        }
    });
    std::vector<QString> lines;
    try {
        // Any exception leaves `lines` empty, which then fails the size check below instead of
        // ending the test early.
        lines = readLineStrings(m_drive->environment(), "C:\\lists\\grow.txt");
    } catch (...) {
    }
    // The writer is stopped and joined before any check, so no write races the comparisons or
    // outlives the test.
    stop = true;
    writer.join();

    QVERIFY(lines.size() >= 100000);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        QCOMPARE(lines[i], QStringLiteral("C:\\grow"));
    // The last line may be cut mid-write: "C:\gr" is accepted as a prefix of "C:\grow", and
    // "C:\grow\r" is accepted when the cut falls between \r and \n.
    QVERIFY(QStringLiteral("C:\\grow").startsWith(lines.back()) ||
            lines.back() == QStringLiteral("C:\\grow\r"));
}

// Eight terabytes that take no disk space: the read cannot hold it and says
// so at step 116; it neither crashes nor fills the memory, and the run goes on.
void TestPipesAndDevices::sparseFileLargerThanMemory()
{
    const QString host = m_drive->writeFile("lists/sparse.txt", "C:\\sparse\r\n");
    // 1 << 43 is 8796093022208 bytes; truncate extends the file without writing, so only file
    // systems without sparse support or with a size limit refuse.
    if (::truncate(QFile::encodeName(host).constData(), qint64(1) << 43) != 0)
        QSKIP("this file system has no room for a sparse file that large");
    m_drive->writeFile("lists/after.txt", "C:\\after\r\n");

    ScriptedWindowServices services;
    Core::RunGuard busy;
    Core::runCreation(m_drive->context(), {"C:\\lists\\sparse.txt", "C:\\lists\\after.txt"},
                      services, busy, ReportAt::kCreation, ReportAt::kHelp);

    // The sparse file is reported once at step 116 as "Out of memory", and the summary names it
    // with the same cause.
    QCOMPARE(
        services.messageTexts(),
        (QStringList{
            report116("Out of memory"),
            "Done.\r\r1 list file could not be read:\rC:\\lists\\sparse.txt (Out of memory)"}));
    // Even the file's first line, C:\sparse, is not made: nothing of a list that could not be read
    // is used.
    QVERIFY(!m_drive->exists("sparse"));
    QVERIFY(m_drive->isFolder("after"));
}

QTEST_MAIN(TestPipesAndDevices)
#include "tst_pipes_and_devices.moc"
