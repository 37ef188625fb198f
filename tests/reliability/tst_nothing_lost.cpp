// Nothing is ever lost: hostile list files that name existing files, their
// folders, links to them, paths that climb with "..", and paths full of the
// characters the run deletes, are run over a tree of known files; afterwards
// every file keeps its contents, mode and time, every folder and link is still
// there as it was, the only new entries are the folders the lists really
// name, and nothing appeared outside the drive. The same holds in a hostile
// environment (no home folder, a removed current folder) for the creation
// run, the adding operations and the settings they write.
#include "core/creation_run.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "platform/environment.h"
#include "platform/host_paths.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QtTest>

#include <QRandomGenerator>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry {
    mode_t mode = 0;
    off_t size = 0;
    timespec mtime{};
    QByteArray data;   // a file's contents
    QByteArray target; // a link's target

    bool operator==(const Entry& o) const
    {
        return mode == o.mode && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && data == o.data && target == o.target;
    }
};

// Every entry below a host folder, links not followed.
std::map<QString, Entry> scan(const QString& root)
{
    std::map<QString, Entry> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray host = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(host.constData(), &st) != 0)
            continue;
        Entry e;
        e.mode = st.st_mode;
        e.size = st.st_size;
        e.mtime = st.st_mtim;
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                e.data = f.readAll();
        } else if (S_ISLNK(st.st_mode)) {
            QByteArray buf(4096, '\0');
            const ssize_t n = ::readlink(host.constData(), buf.data(), size_t(buf.size()));
            e.target = buf.left(n < 0 ? 0 : n);
        }
        out[QDir(root).relativeFilePath(path)] = e;
    }
    return out;
}

// The entries of a host folder (not below it).
QSet<QString> entriesOf(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                     QDir::Hidden | QDir::System);
    return QSet<QString>(names.begin(), names.end());
}

// Whether the password database gives this user a home folder that exists:
// with HOME unset, drive C: is that folder, which a test must not touch.
bool passwordHomeExists()
{
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir && QFileInfo(QFile::decodeName(pw->pw_dir)).isDir();
}

} // namespace

class TestNothingLost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Platform::setApplicationTitle("Brimwell"); }
    void hostileListsChangeNothing();
    void hostileEnvironmentsStayInside_data();
    void hostileEnvironmentsStayInside();
};

void TestNothingLost::hostileListsChangeNothing()
{
    // <tmp>/drive is C:, <tmp>/outside stands for the rest of the machine.
    QTemporaryDir top;
    QVERIFY(top.isValid());
    TestDrive driveGuard; // the environment the runs translate with
    const QString drive = top.path() + "/drive";
    const QString outside = top.path() + "/outside";
    QVERIFY(QDir().mkpath(drive + "/cwd"));
    QVERIFY(QDir().mkpath(outside));
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(drive + "/cwd"));
    // Started with its home at <tmp>/drive, in <tmp>/drive/cwd.
    driveGuard.restart(
        {drive, driveGuard.userFolders().configHome, driveGuard.userFolders().stateHome},
        drive + "/cwd");
    // A name no run may make beside the temporary folder.
    const QString escape = QString("brimwell-escape-%1")
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));

    auto file = [&](const QString& rel, const QByteArray& data, mode_t mode) {
        const QString host = drive + "/" + rel;
        QDir().mkpath(QFileInfo(host).path());
        QFile f(host);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        QVERIFY(::chmod(QFile::encodeName(host).constData(), mode) == 0);
    };
    auto link = [&](const QByteArray& target, const QString& rel) {
        QVERIFY(::symlink(target.constData(), QFile::encodeName(drive + "/" + rel).constData()) ==
                0);
    };
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char(i * 7);
    file("tree/plain.txt", "C:\\tree\\new one\r\nsome text\r\n", 0644);
    file("tree/binary.bin", binary, 0600);
    file("tree/read-only.txt", "locked", 0444);
    file("tree/script.sh", "#!/bin/sh\n", 0755);
    file("tree/.hidden", "hidden", 0640);
    file("tree/it's a?b.txt", "odd name", 0644);
    file("tree/trailing.", "dot", 0644);
    file("tree/sub/deep/inner.txt", "inner", 0644);
    file("tree/Case.txt", "upper", 0644);
    QVERIFY(QDir().mkpath(drive + "/tree/empty folder"));
    QVERIFY(QDir().mkpath(drive + "/tree/locked"));
    QVERIFY(::chmod(QFile::encodeName(drive + "/tree/locked").constData(), 0555) == 0);
    link("plain.txt", "tree/link-to-file");
    link("sub", "tree/link-to-folder");
    link("missing-target", "tree/dangling");
    link(QFile::encodeName(outside), "tree/link-outside");
    QFile outFile(outside + "/precious.txt");
    QVERIFY(outFile.open(QIODevice::WriteOnly));
    outFile.write("precious");
    outFile.close();
    // Times from the past, so any write would show.
    for (const auto& [rel, e] : scan(drive)) {
        if (!S_ISREG(e.mode))
            continue;
        const timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(drive + "/" + rel).constData(), times, 0) ==
                0);
    }

    const QString z = Platform::fromHostPath(driveGuard.environment(), drive + "/tree");
    QVERIFY(z.startsWith("C:\\"));
    const QString zOutside = Platform::fromHostPath(driveGuard.environment(), outside);
    QVERIFY(zOutside.startsWith("Z:\\"));
    const QStringList lines{
        "C:\\tree\\plain.txt",
        "C:\\tree\\plain.txt\\",
        "C:\\tree\\plain.txt\\\\",
        "C:\\tree\\plain.txt\\under",
        "C:\\tree\\binary.bin",
        "  C:\\tree\\read-only.txt  ",
        "C:\\tree\\read-only.txt\\x\\y",
        "C:\\tree\\script.sh",
        "C:\\tree\\.hidden",
        "\"C:\\tree\\.hidden\"",
        "C:\\tree\\it's a?b.txt",
        "C:\\tree\\trailing.",
        "C:\\tree\\trailing...",
        "C:\\tree\\trailing. \\below",
        "C:\\TREE\\case.txt",
        "c:\\tree\\Case.txt\\",
        "C:\\tree\\link-to-file",
        "C:\\tree\\link-to-file\\x",
        "C:\\tree\\link-to-folder",
        "C:\\tree\\link-to-folder\\deep\\inner.txt",
        "C:\\tree\\dangling",
        "C:\\tree\\dangling\\x",
        "C:\\tree\\link-outside\\precious.txt",
        "C:\\tree\\locked",
        "C:\\tree\\empty folder\\",
        "C:\\tree\\sub\\..\\plain.txt",
        "C:\\tree\\.\\sub\\.\\deep\\inner.txt",
        "C:\\..\\..\\..\\" + escape,
        "C:\\tree\\..\\..\\..\\..\\" + escape,
        "\\..\\..\\" + escape,
        "..\\..\\..\\..\\" + escape,
        ".\\..\\..\\" + escape + "\\x",
        "C:/tree/plain.txt",
        "C:\\tree<\\>plain.txt?",
        "C:\\tree\\plain.txt/?<>'\"",
        "C:\\tree\\plain.txt:stream",
        "C:\\tree\\plain.txt*",
        "C:\\tree\\plain.txt|x",
        "C:\\tree\\\tplain.txt",
        "C:\\tree\\plain.txt\x01",
        z + "\\plain.txt\\more",
        zOutside + "\\precious.txt",
        zOutside + "\\precious.txt\\x",
        "\\\\server\\share\\" + escape,
        "Q:\\" + escape,
        "C:\\tree\\new one",
    };
    const QByteArray text = lines.join("\r\n").toLatin1() + "\r\n";
    file("lists/hostile.txt", text, 0644);
    file("lists/tree-file.txt", "C:\\tree\\plain.txt\r\n", 0644);
    link("../tree/plain.txt", "lists/link-to-list");
    const std::vector<QString> runs[] = {
        {"C:\\lists\\hostile.txt", "C:\\lists\\tree-file.txt", "C:\\tree\\plain.txt",
         "C:\\lists\\link-to-list", "C:\\tree\\link-to-file"},
        // The tree's own files as list files: the first-line test stops it.
        {"C:\\tree\\binary.bin", "C:\\lists\\hostile.txt"},
        {"C:\\tree\\sub", "C:\\tree\\dangling", "C:\\tree\\link-to-folder", "C:\\tree\\locked"},
    };

    const std::map<QString, Entry> before = scan(top.path());
    const QStringList aboveBefore =
        QDir(QFileInfo(top.path()).path()).entryList(QStringList{escape + "*"}, QDir::AllEntries);
    Platform::ScriptedWindowServices services;
    for (const auto& entries : runs) {
        Core::RunGuard busy;
        Core::runCreation(driveGuard.context(), entries, services, busy, ReportAt::kCreation,
                          ReportAt::kHelp);
        QVERIFY(!busy.isBusy());
    }
    const std::map<QString, Entry> after = scan(top.path());
    QDir::setCurrent(oldCurrent);

    // The only new entries are folders the lines name, all on drive C: (".."
    // stops at the drive's root, and at the current folder for a relative
    // path); names are made the Windows way (no trailing dots).
    QStringList made;
    for (const auto& [rel, e] : after) {
        if (!before.count(rel)) {
            made << rel;
            QVERIFY2(S_ISDIR(e.mode), qPrintable("not a folder: " + rel));
        }
    }
    made.sort();
    QStringList expected{"drive/" + escape,           "drive/TREE",
                         "drive/TREE/case.txt",       "drive/treeplain.txt",
                         "drive/tree/new one",        "drive/tree/its ab.txt",
                         "drive/tree/trailing",       "drive/tree/trailing/below",
                         "drive/cwd/some text",       "drive/cwd/" + escape,
                         "drive/cwd/" + escape + "/x"};
    expected.sort();
    QCOMPARE(made, expected);
    // Every old entry is there as it was; a folder's time changes only when
    // a folder was made in it.
    for (const auto& [rel, old] : before) {
        QVERIFY2(after.count(rel), qPrintable("lost: " + rel));
        Entry now = after.at(rel);
        const bool gotFolder = std::any_of(
            made.begin(), made.end(), [&](const QString& m) { return QFileInfo(m).path() == rel; });
        if (S_ISDIR(old.mode) && gotFolder)
            now.mtime = old.mtime;
        QVERIFY2(now == old, qPrintable("changed: " + rel));
    }
    QCOMPARE(
        QDir(QFileInfo(top.path()).path()).entryList(QStringList{escape + "*"}, QDir::AllEntries),
        aboveBefore);
    QVERIFY(!QFileInfo::exists("/" + escape));
    // Three runs: the first ends with "Done." and the folders its hostile
    // lines could not make, the second stops at the binary file's first line,
    // the third reports its four entries at 116 and names them at the end.
    const QStringList texts = services.messageTexts();
    QCOMPARE(texts.size(), 8);
    QVERIFY2(texts[0].startsWith("Done.\r\r") && texts[0].contains(" could not be created:\r"),
             qPrintable(texts[0]));
    QCOMPARE(texts[2], QStringLiteral("Would you like to see the help file?"));
    QCOMPARE(texts.mid(3, 4).filter("at line 116").size(), 4);
    QVERIFY2(texts[7].startsWith("Done.\r\r4 list files could not be read:\r"),
             qPrintable(texts[7]));
}

enum Home { Drive, Unset, Empty, Missing };

// made: the new entries below the temporary folder afterwards, %1 standing
// for the run's random name. Relative lines are made in the current folder
// while there is one.
void TestNothingLost::hostileEnvironmentsStayInside_data()
{
    QTest::addColumn<int>("home");
    QTest::addColumn<bool>("removeCurrent");
    QTest::addColumn<QStringList>("made");
    const QStringList relative{"drive/gone/%1", "drive/gone/%1/x"};
    QTest::newRow("HOME unset") << int(Unset) << false << relative;
    QTest::newRow("HOME empty") << int(Empty) << false << relative;
    QTest::newRow("HOME names a missing folder") << int(Missing) << false << relative;
    QTest::newRow("current folder removed")
        << int(Drive) << true
        << QStringList{"drive/%1",   "drive/.config", "drive/.config/Quillfen.ini",
                       "drive/made", "drive/tmp",     "drive/tmp/%1"};
}

void TestNothingLost::hostileEnvironmentsStayInside()
{
    QFETCH(int, home);
    QFETCH(bool, removeCurrent);
    QFETCH(QStringList, made);
    if ((home == Unset || home == Empty) && passwordHomeExists())
        QSKIP("drive C: would be this user's real home; runs as an ordinary user");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    TestDrive guard; // the environment the program starts in
    const QString drive = top.path() + "/drive";
    const QString outside = top.path() + "/outside";
    QVERIFY(QDir().mkpath(drive + "/tree"));
    QVERIFY(QDir().mkpath(drive + "/gone"));
    QVERIFY(QDir().mkpath(outside));
    const QString escape = QString("brimwell-escape-%1")
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    auto write = [](const QString& host, const QByteArray& data) {
        QFile f(host);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(data), data.size());
    };
    write(outside + "/precious.txt", "precious");
    write(drive + "/tree/a.txt", "a");
    // Links inside the drive to a folder and a file outside it.
    QVERIFY(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(drive + "/tree/out").constData()) == 0);
    QVERIFY(::symlink(QFile::encodeName(outside + "/precious.txt").constData(),
                      QFile::encodeName(drive + "/tree/precious.txt").constData()) == 0);
    const QStringList lines{
        "C:\\made",
        "C:\\" + escape,
        "C:\\tmp\\" + escape,
        "\\" + escape,
        escape,
        "..\\" + escape,
        ".\\" + escape + "\\x",
        "C:\\tree\\out\\precious.txt",
        "C:\\tree\\precious.txt\\x",
    };
    const QString list = top.path() + "/list.txt";
    write(list, lines.join("\r\n").toUtf8() + "\r\n");
    const QString listPath = Platform::fromHostPath(guard.environment(), list);
    QVERIFY(listPath.startsWith("Z:\\"));

    // HOME as the row says (unset and empty read the same), no
    // XDG_CONFIG_HOME.
    QString homeVariable;
    if (home == Drive)
        homeVariable = drive;
    else if (home == Missing)
        homeVariable = drive + "/missing";
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(drive + "/gone"));
    if (removeCurrent)
        QVERIFY(QDir().rmdir(drive + "/gone"));
    // The program starts here, in that environment.
    guard.restart(Platform::UserFolders::resolve(homeVariable, QString()),
                  Platform::Environment::currentFolderOfProcess());

    const std::map<QString, Entry> before = scan(top.path());
    const QSet<QString> rootBefore = entriesOf("/");
    const QSet<QString> tmpBefore = entriesOf("/tmp");
    Platform::ScriptedWindowServices services;
    Core::RunGuard busy;
    Core::runCreation(guard.context(), {listPath}, services, busy, ReportAt::kCreation,
                      ReportAt::kHelp);
    InputList::Model added;
    services.inputs = {"*"};
    services.folders = {"C:\\"};
    InputList::addAllInFolder(
        guard.context(), added, services, nullptr, [](bool) {}, ReportAt::kAddAll);
    InputList::addDropped(guard.context(), {"C:\\tree", "C:\\"}, added, services);
    const std::map<QString, Entry> after = scan(top.path());
    const QSet<QString> rootAfter = entriesOf("/");
    const QSet<QString> tmpAfter = entriesOf("/tmp");
    QVERIFY(QDir::setCurrent(oldCurrent));

    QStringList newEntries;
    for (const auto& [rel, e] : after) {
        if (!before.count(rel))
            newEntries << rel;
    }
    newEntries.sort();
    made.replaceInStrings("%1", escape);
    made.sort();
    QCOMPARE(newEntries.join(" | "), made.join(" | "));
    for (const auto& [rel, old] : before) {
        QVERIFY2(after.count(rel), qPrintable("lost: " + rel));
        if (!S_ISDIR(old.mode))
            QVERIFY2(after.at(rel) == old, qPrintable("changed: " + rel));
    }
    // Nothing new in "/"; in the shared /tmp, where other programs come and
    // go, nothing by a name the run was given.
    QCOMPARE(rootAfter - rootBefore, QSet<QString>{});
    for (const QString& name : tmpAfter - tmpBefore)
        QVERIFY2(!name.startsWith("brimwell-escape-") && name != "made" && name != "x",
                 qPrintable("/tmp/" + name));
    QVERIFY(!QFileInfo::exists("/" + escape));
    QVERIFY(!QFileInfo::exists("/tmp/" + escape));
}

QTEST_MAIN(TestNothingLost)
#include "tst_nothing_lost.moc"
