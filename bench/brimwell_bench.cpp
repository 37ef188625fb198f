// The benchmark driver that bench/compare.sh runs: one command generates a
// data set or times one operation through the program's own code and prints
// the time in seconds (and, where it applies, a second figure). The script
// runs the reference tools itself and compares.
//
// Drive C: is $HOME, so the script points HOME at its temporary folder.
// The environment is read once at start, as the program does.

#include "concurrency/ordered_calls.h"
#include "core/creation_run.h"
#include "core/error_trap.h"
#include "core/progress_text.h"
#include "core/rftsfso.h"
#include "core/run_plan.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"
#include "platform/host_paths.h"
#include "platform/ui/qt_window_services.h"
#include "shell/form1.h"
#include "shell/plan_model.h"
#include "shell/plan_window.h"
#include "shell/progress_services.h"
#include "shell/progress_window.h"
#include "store/drive_map_reading.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "undo/recorded_run.h"
#include "undo/undo_last_run.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTextStream>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "brimwell_bench: %s\n", qPrintable(why));
    std::exit(1);
}

void writeFileOrFail(const QString& hostPath, const QByteArray& bytes)
{
    QFile f(hostPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(hostPath));
}

// Every byte the heap has handed out and not taken back, mapped blocks
// included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The most threads the process had at once while it lived, sampled every
// 0.2 ms on a thread of its own (not counted), when BRIMWELL_BENCH_THREADS is
// set: it shows whether the calls went out together. Printed to stderr at
// exit.
class ThreadPeak {
public:
    ThreadPeak()
    {
        if (!qEnvironmentVariableIsSet("BRIMWELL_BENCH_THREADS"))
            return;
        m_sampler = std::thread([this] {
            while (!m_stop.load()) {
                m_peak = std::max(m_peak.load(), tasks() - 1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~ThreadPeak()
    {
        if (!m_sampler.joinable())
            return;
        m_stop = true;
        m_sampler.join();
        std::fprintf(stderr, "threads at most %d\n", m_peak.load());
    }

private:
    static int tasks()
    {
        int n = 0;
        if (DIR* d = ::opendir("/proc/self/task")) {
            while (const dirent* e = ::readdir(d))
                n += e->d_name[0] != '.';
            ::closedir(d);
        }
        return n;
    }
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_peak{0};
    std::thread m_sampler;
};

// ---- what the timed code works with -------------------------------------

// The environment read once at start, as the program reads it.
const std::shared_ptr<const Platform::Environment>& processEnvironment()
{
    static const auto env =
        std::make_shared<const Platform::Environment>(Store::environmentOfProcess());
    return env;
}

const Platform::Environment& environment()
{
    return *processEnvironment();
}

// What a run works with: the host's own folder creation, and the calls
// spread as the program spreads them, or BRIMWELL_CALL_WIDTH wide (to
// compare widths on the same data).
Core::RunContext runContext()
{
    static Platform::HostFolderMaker folders;
    Concurrency::CallPolicy calls;
    if (qEnvironmentVariableIsSet("BRIMWELL_CALL_WIDTH"))
        calls.width = std::max(1, qEnvironmentVariableIntValue("BRIMWELL_CALL_WIDTH"));
    return {environment(), folders, calls};
}

// ---- data sets ----------------------------------------------------------

// The folder below C:\ of line i of list file f, n counting the lines of
// every file, as `\`-separated names.
using FolderOfLine = std::function<QString(int f, int i, int n)>;

// `files` list files of `lines` lines each, and the same folders as host
// paths, one a line, for the reference tools.
int genLists(const QString& listFolder, const QString& hostListFile, int files, int lines,
             const FolderOfLine& folderOf)
{
    QDir().mkpath(listFolder);
    const QString home = Platform::homeFolder(environment());
    QByteArray host;
    for (int f = 0; f < files; ++f) {
        QByteArray text;
        for (int i = 0; i < lines; ++i) {
            const QByteArray rest = folderOf(f, i, f * lines + i).toLatin1();
            text += "C:\\" + rest + "\r\n";
            host += QFile::encodeName(home) + '/' + QByteArray(rest).replace('\\', '/') + '\n';
        }
        writeFileOrFail(listFolder + QStringLiteral("/list%1.txt").arg(f), text);
    }
    writeFileOrFail(hostListFile, host);
    return 0;
}

// Three levels below C:\<top>, the upper two shared by many lines of every
// file, the lines of a parent far apart.
int genCreate(const QString& listFolder, const QString& hostListFile, const QString& top, int files,
              int lines)
{
    return genLists(listFolder, hostListFile, files, lines, [&](int f, int i, int n) {
        return QStringLiteral("%1\\p%2\\q%3\\leaf%4_%5")
            .arg(top)
            .arg(n % 50)
            .arg((n / 50) % 40)
            .arg(f)
            .arg(i);
    });
}

// Ten files of 10,000 lines below C:\mk, as lists written by hand run: a
// thousand folders to a parent, one after another.
int genSiblings(const QString& listFolder, const QString& hostListFile)
{
    return genLists(listFolder, hostListFile, 10, 10000, [](int, int, int n) {
        return QStringLiteral("mk\\s%1\\leaf%2").arg(n / 1000).arg(n);
    });
}

// A list file of `lines` lines, about 50 bytes each; a few lines hold
// characters beyond ASCII.
int genBigFile(const QString& hostPath, int lines)
{
    QByteArray data;
    data.reserve(52 * qsizetype(lines));
    for (int i = 0; i < lines; ++i) {
        data += "C:\\Projects\\Client";
        data += QByteArray::number(i % 997).rightJustified(4, '0');
        data += (i % 101 == 0) ? "\\R\xe9sum\xe9s\\" : "\\Archive\\";
        data += (i % 211 == 0) ? "\x80"
                                 "2021\\"
                               : "2021\\";
        data += "Folder";
        data += QByteArray::number(i).rightJustified(7, '0');
        data += "\r\n";
    }
    writeFileOrFail(hostPath, data);
    return 0;
}

// A list file of `lines` short lines (C:\m\0, C:\m\1, ...) and after it one
// whose first line fails the first-line test: a run over the two holds every
// line of the first and then stops before it creates anything.
int genHold(const QString& listFolder, int lines)
{
    QDir().mkpath(listFolder);
    QByteArray data;
    data.reserve(16 * qsizetype(lines));
    for (int i = 0; i < lines; ++i)
        data += "C:\\m\\" + QByteArray::number(i) + "\r\n";
    writeFileOrFail(listFolder + QStringLiteral("/1-held.txt"), data);
    writeFileOrFail(listFolder + QStringLiteral("/2-stop.txt"), "stop\r\n");
    return 0;
}

// tops x subs x leaves folders below the root (tops + tops*subs +
// tops*subs*leaves in all, the root not counted), `files` empty files in
// each (at most five): of five, four that "*.txt" matches, one it does not;
// of one, one it matches.
int genTree(const QString& root, int tops, int subs, int leaves, int files)
{
    const QByteArray base = QFile::encodeName(root);
    auto touch = [files](const QByteArray& dir, int n) {
        static const char* const names[] = {"list", "Notes", "data", "readme", "image"};
        static const char* const exts[] = {".txt", ".TXT", ".txt", ".txt", ".png"};
        for (int k = 0; k < std::min(files, 5); ++k) {
            const QByteArray p = dir + '/' + names[k] + QByteArray::number(n) + exts[k];
            const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(p)));
            ::close(fd);
        }
    };
    auto mk = [](const QByteArray& dir) {
        if (::mkdir(dir.constData(), 0755) != 0 && errno != EEXIST)
            fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(dir)));
    };
    mk(base);
    int n = 0;
    for (int a = 0; a < tops; ++a) {
        const QByteArray da = base + "/dir" + QByteArray::number(a);
        mk(da);
        touch(da, n++);
        for (int b = 0; b < subs; ++b) {
            const QByteArray db = da + "/sub" + QByteArray::number(b);
            mk(db);
            touch(db, n++);
            for (int c = 0; c < leaves; ++c) {
                const QByteArray dc = db + "/Leaf" + QByteArray::number(c);
                mk(dc);
                touch(dc, n++);
            }
        }
    }
    return 0;
}

// ---- timed operations ---------------------------------------------------

// What the timed run carries beside the run itself.
enum class RunExtras {
    None,
    Journal,  // the journal that lets the run be undone
    Progress, // the progress window's hook, its window open after 0.5 s
};

// The run with the hooks "Start Creating Folders" gives it: window events
// run at most every 40 ms, the progress window's line changes at most every
// 100 ms, and Stop is asked after every folder. The window opens at once,
// not after half a second, so that its drawing is timed too.
void runWithProgress(const std::vector<QString>& entries,
                     Platform::ScriptedWindowServices& services, Core::RunGuard& guard)
{
    services.onProcessEvents = [] { QCoreApplication::processEvents(); };
    Shell::ProgressTiming timing;
    timing.showAfter = std::chrono::milliseconds(0);
    Shell::ProgressWindow progress(nullptr, QStringLiteral("Creating Folders"), services, timing);
    Shell::ProgressServices boxes(services, progress);
    Core::RunProgress hook;
    hook.update = [&](const Core::RunCounts& c) {
        progress.tick([&] { return Core::runProgressText(c); });
    };
    hook.stopRequested = [&] { return progress.stopRequested(); };
    Core::runCreation(runContext(), entries, boxes, guard, ReportAt::kCreation, ReportAt::kHelp,
                      &hook);
}

// The list files of a folder as the run's entries, in name order.
std::vector<QString> listFilesIn(const QString& listFolder)
{
    std::vector<QString> entries;
    const QStringList names =
        QDir(listFolder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        entries.push_back(Platform::fromHostPath(environment(), listFolder + u'/' + name));
    if (entries.empty())
        fail(QStringLiteral("no list files in %1").arg(listFolder));
    return entries;
}

// The creation run over every list file of the folder, as "Start Creating
// Folders" runs it, with its journal or its progress hook or (to measure what
// they cost) without. Any box but "Done." means the data or the run is wrong.
int timeCreate(const QString& listFolder, RunExtras extras)
{
    const std::vector<QString> entries = listFilesIn(listFolder);

    Platform::ScriptedWindowServices services;
    Core::RunGuard guard;
    // When a run starts, the program's window is up: the style, the fonts and
    // the window system are loaded (4-5 ms here, the first widget of the
    // process), which the run's own progress window then finds ready. A
    // window shown and gone before the clock starts stands in for it.
    if (extras == RunExtras::Progress) {
        Platform::ScriptedWindowServices none;
        Shell::ProgressWindow warm(nullptr, QStringLiteral("Creating Folders"), none);
        warm.show();
        QCoreApplication::processEvents();
    }
    const auto start = Clock::now();
    if (extras == RunExtras::Journal) {
        const Undo::RecordedRun run = Undo::runRecorded(runContext(), entries, services, guard,
                                                        ReportAt::kCreation, ReportAt::kHelp);
        if (run.recordProblem)
            fail(QStringLiteral("the journal failed: %1").arg(run.recordProblem->text()));
    } else if (extras == RunExtras::Progress) {
        runWithProgress(entries, services, guard);
    } else {
        Core::runCreation(runContext(), entries, services, guard, ReportAt::kCreation,
                          ReportAt::kHelp);
    }
    const double seconds = secondsSince(start);
    if (services.messageTexts() != QStringList{QStringLiteral("Done.")})
        fail(QStringLiteral("the run showed: %1").arg(services.messageTexts().join(u'|')));
    std::printf("%.6f\n", seconds);
    return 0;
}

// "Show Folders…" over every list file of the folder: the plan made and its
// window shown and painted. Prints the time and the folders it lists; the
// folders must all be new, and none may have been made.
int timePlan(const QString& listFolder)
{
    const std::vector<QString> entries = listFilesIn(listFolder);
    const auto start = Clock::now();
    PlanWindow window(Core::planRun(runContext(), entries));
    window.show();
    if (!window.windowHandle())
        fail(QStringLiteral("the plan window has no window"));
    window.repaint();
    QCoreApplication::processEvents();
    const double seconds = secondsSince(start);
    const Core::RunPlan& plan = window.model()->plan();
    if (plan.count(Core::PlanRow::State::New) != qsizetype(plan.rows.size()))
        fail(QStringLiteral("the plan says: %1").arg(Core::planCounts(plan)));
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(plan.rows.size()));
    return 0;
}

// The run over the list files of the folder as genHold makes them: it must
// read them all and stop at the last. Prints the time, the lines read, the
// process's peak memory in KiB and the lists' size in bytes.
int holdMemory(const QString& listFolder)
{
    std::vector<QString> entries;
    qint64 listBytes = 0;
    const QFileInfoList files =
        QDir(listFolder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        entries.push_back(Platform::fromHostPath(environment(), file.filePath()));
        listBytes += file.size();
    }
    if (entries.empty())
        fail(QStringLiteral("no list files in %1").arg(listFolder));

    Platform::ScriptedWindowServices services;
    Core::RunGuard guard;
    qint64 linesRead = 0;
    Core::RunProgress progress;
    progress.update = [&](const Core::RunCounts& c) { linesRead = c.linesRead; };
    const auto start = Clock::now();
    const Core::RunResult result = Core::runCreation(
        runContext(), entries, services, guard, ReportAt::kCreation, ReportAt::kHelp, &progress);
    const double seconds = secondsSince(start);
    const QStringList texts = services.messageTexts();
    if (result.end != Core::RunResult::End::Stopped ||
        !texts.filter(QStringLiteral(" at line ")).isEmpty())
        fail(QStringLiteral("the run showed: %1").arg(texts.join(u'|')));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %lld %ld %lld\n", seconds, static_cast<long long>(linesRead), usage.ru_maxrss,
                static_cast<long long>(listBytes));
    return 0;
}

// The undo of the last run, without its question, journal read included.
// Prints the time and the folders removed; anything kept means the data is
// wrong.
int timeUndo()
{
    Platform::ScriptedWindowServices services;
    const auto start = Clock::now();
    const Undo::UndoResult result =
        Undo::undoLastRun(runContext(), services, Undo::UndoAsk::DontAsk);
    const double seconds = secondsSince(start);
    if (result.end != Undo::UndoResult::End::Done || !result.nothingLeft())
        fail(QStringLiteral("the undo showed: %1").arg(services.messageTexts().join(u'|')));
    std::printf("%.6f %lld\n", seconds, static_cast<long long>(result.removal.removed));
    return 0;
}

// Prints the time, the lines and, after the timing, a hash of the lines'
// characters that bench/bare_read prints too.
int timeRead(const QString& hostPath)
{
    const QString path = Platform::fromHostPath(environment(), hostPath);
    const auto start = Clock::now();
    const RFTSFSO::ListFileLines file = RFTSFSO::ReadLines(environment(), path);
    const double seconds = secondsSince(start);
    // FNV-1a over every line's characters, each line closed by a value no
    // character has.
    quint64 hash = 14695981039346656037ull;
    for (qsizetype i = 0; i < file.size(); ++i) {
        for (QChar c : file.at(i))
            hash = (hash ^ c.unicode()) * 1099511628211ull;
        hash = (hash ^ 0x10000u) * 1099511628211ull;
    }
    std::printf("%.6f %lld %016llx\n", seconds, static_cast<long long>(file.size()),
                static_cast<unsigned long long>(hash));
    return 0;
}

// The work of "Add All Text File(s) In Folder" after the folder is chosen,
// letting window events run where the walk does, as the program does: boxes
// come from the scripted double, events run as the real services run them.
int timeAddAll(const QString& hostFolder, const QString& extension, bool printPaths)
{
    Platform::ScriptedWindowServices services;
    Platform::QtWindowServices windowServices(processEnvironment());
    services.onProcessEvents = [&] { windowServices.processEvents(); };
    InputList::Model list;
    Core::ErrorTrap trap(services, ReportAt::kAddAll);
    const QString folder = Platform::fromHostPath(environment(), hostFolder);
    const auto start = Clock::now();
    InputList::addFolderTree(runContext(), folder, extension, list, services, trap, [](bool) {});
    const double seconds = secondsSince(start);
    if (!services.messageTexts().isEmpty())
        fail(QStringLiteral("the adding showed: %1").arg(services.messageTexts().join(u'|')));
    std::printf("%.6f %d\n", seconds, list.count());
    if (printPaths) {
        for (const QString& path : list.entries())
            std::printf("%s\n", path.toUtf8().constData());
    }
    return 0;
}

// Appends `count` entries one by one to the input list while its view is shown, then
// selects the last entry and lets the view paint. Prints the time and the
// heap the list and the view took per entry beyond the strings themselves.
int timeListView(int count)
{
    Platform::ScriptedWindowServices services;
    InputList::Model list;
    ListView1 view(runContext(), &list, services);
    view.resize(520, 200);
    view.setColumnWidth(0, 467);
    view.show();
    if (!view.windowHandle())
        fail(QStringLiteral("the view has no window"));
    QCoreApplication::processEvents();

    std::vector<QString> paths;
    paths.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        paths.push_back(QStringLiteral("C:\\Users\\Bench\\Lists\\Batch%1\\list%2.txt")
                            .arg(i % 1000, 4, 10, QChar(u'0'))
                            .arg(i, 7, 10, QChar(u'0')));
    QCoreApplication::processEvents();
    const size_t before = heapInUse();

    const auto start = Clock::now();
    // One at a time, as a drop of many files appends them.
    for (const QString& path : paths)
        list.append(path);
    const QModelIndex last = list.index(list.count() - 1);
    view.selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    view.scrollTo(last);
    view.repaint();
    QCoreApplication::processEvents();
    const double seconds = secondsSince(start);

    const size_t after = heapInUse();
    if (view.selectedPosition() != count)
        fail(QStringLiteral("the last entry is not selected"));
    const double perEntry = after > before ? double(after - before) / count : 0.0;
    std::printf("%.6f %.1f\n", seconds, perEntry);
    return 0;
}

// From the moment the script started the process (its wall-clock time, in
// seconds) until the main window has been loaded, shown and painted.
int timeStartup(int argc, char** argv)
{
    const double launched = std::strtod(argv[2], nullptr);
    QApplication app(argc, argv);
    Platform::ScriptedWindowServices services;
    Platform::QtWindowServices windowServices(processEnvironment());
    services.onProcessEvents = [&] { windowServices.processEvents(); };
    // Never the home page visit: that would start a browser.
    Form1 window(processEnvironment(), services, [] { return 1; });
    if (argc > 3)
        window.setProgramFolder(QString::fromLocal8Bit(argv[3]));
    window.Form_Load();
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9 - launched;
    if (!window.isVisible())
        fail(QStringLiteral("the window is not shown"));
    std::printf("%.6f\n", seconds);
    return 0;
}

// How long single calls take in a folder (a share's round trip): the median
// of `count` each of making a new folder, looking at a name that is not
// there, looking at a folder just made and listing one, in milliseconds.
int callTimes(const QString& hostFolder, int count)
{
    const QByteArray base = QFile::encodeName(hostFolder) + "/calltimes";
    if (::mkdir(base.constData(), 0755) != 0)
        fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(base)));
    auto median = [count](auto&& call) {
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            call(i);
            ms.push_back(secondsSince(start) * 1000);
        }
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    auto name = [&](const char* kind, int i) { return base + '/' + kind + QByteArray::number(i); };
    const double made = median([&](int i) {
        if (::mkdir(name("d", i).constData(), 0755) != 0)
            fail(QStringLiteral("mkdir failed"));
    });
    struct stat st {};
    const double missing = median([&](int i) { ::stat(name("m", i).constData(), &st); });
    const double present = median([&](int i) { ::stat(name("d", i).constData(), &st); });
    const double listed = median([&](int i) {
        DIR* d = ::opendir(name("d", i).constData());
        if (!d)
            fail(QStringLiteral("opendir failed"));
        while (::readdir(d)) {
        }
        ::closedir(d);
    });
    std::printf("mkdir %.3f ms, stat of a missing name %.3f ms, stat of a folder %.3f ms, "
                "listing a folder %.3f ms\n",
                made, missing, present, listed);
    return 0;
}

int usage()
{
    std::fprintf(
        stderr,
        "usage: brimwell_bench gen-create LISTDIR HOSTLIST [TOP FILES LINES] |\n"
        "       gen-siblings LISTDIR HOSTLIST |\n"
        "       gen-bigfile FILE [LINES] | gen-tree DIR [A B C [FILES]] | create LISTDIR |\n"
        "       gen-hold LISTDIR LINES | hold LISTDIR |\n"
        "       create-journaled LISTDIR | create-progress LISTDIR | undo | plan LISTDIR |\n"
        "       read FILE | addall DIR EXT [list] | calltimes DIR COUNT |\n"
        "       listview COUNT | startup LAUNCH_TIME [PROGRAM_FOLDER]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const QByteArray command = argv[1];
    if (command == "startup" && argc >= 3)
        return timeStartup(argc, argv);

    QApplication app(argc, argv);
    const ThreadPeak threadPeak;
    const QStringList args = QCoreApplication::arguments().mid(2);
    // Ten list files of 10,000 lines below C:\\mk unless told otherwise.
    if (command == "gen-create" && args.size() == 2)
        return genCreate(args[0], args[1], QStringLiteral("mk"), 10, 10000);
    if (command == "gen-create" && args.size() == 5)
        return genCreate(args[0], args[1], args[2], args[3].toInt(), args[4].toInt());
    if (command == "gen-siblings" && args.size() == 2)
        return genSiblings(args[0], args[1]);
    if (command == "gen-bigfile" && args.size() == 1)
        return genBigFile(args[0], 1000000);
    if (command == "gen-bigfile" && args.size() == 2)
        return genBigFile(args[0], args[1].toInt());
    // 20,020 folders unless told otherwise.
    if (command == "gen-tree" && args.size() == 1)
        return genTree(args[0], 20, 20, 49, 5);
    if (command == "gen-tree" && (args.size() == 4 || args.size() == 5))
        return genTree(args[0], args[1].toInt(), args[2].toInt(), args[3].toInt(),
                       args.size() == 5 ? args[4].toInt() : 5);
    if (command == "create" && args.size() == 1)
        return timeCreate(args[0], RunExtras::None);
    if (command == "gen-hold" && args.size() == 2)
        return genHold(args[0], args[1].toInt());
    if (command == "hold" && args.size() == 1)
        return holdMemory(args[0]);
    if (command == "plan" && args.size() == 1)
        return timePlan(args[0]);
    if (command == "create-journaled" && args.size() == 1)
        return timeCreate(args[0], RunExtras::Journal);
    if (command == "create-progress" && args.size() == 1)
        return timeCreate(args[0], RunExtras::Progress);
    if (command == "undo" && args.empty())
        return timeUndo();
    if (command == "read" && args.size() == 1)
        return timeRead(args[0]);
    if (command == "addall" && (args.size() == 2 || (args.size() == 3 && args[2] == u"list")))
        return timeAddAll(args[0], args[1], args.size() == 3);
    if (command == "calltimes" && args.size() == 2)
        return callTimes(args[0], args[1].toInt());
    if (command == "listview" && args.size() == 1)
        return timeListView(args[0].toInt());
    return usage();
}
