// Faults from outside while Brimwell works: folders that vanish or lose their
// permissions in the middle of a walk, list files that go away between
// listing and the run, a full or read-only disk, a settings store that is
// broken in every way we could think of, and inputs of great size.
#include "core/creation_run.h"
#include "core/help_message.h"
#include "inputlist/add_folder.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "platform/environment.h"
#include "platform/fs_error.h"
#include "reliability/hostile_files.h"
#include "reliability/hostile_input.h"
#include "store/settings_store.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QtTest>

#include <memory>
#include <sys/sysmacros.h>

using Platform::ScriptedWindowServices;
using Kind = ScriptedWindowServices::Call::Kind;

namespace {

const QString kApp = QStringLiteral("Quillfen");
const QString kSection = QStringLiteral("Brimwell");

bool isRoot()
{
    return ::geteuid() == 0;
}

// Every entry below a host folder with its type, mode, size, time and
// content: two snapshots are equal only when nothing changed.
QStringList snapshot(const QString& hostFolder)
{
    QStringList out;
    QDirIterator it(hostFolder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString line =
            QDir(hostFolder).relativeFilePath(path) + QString(" mode=%1 size=%2 mtime=%3.%4")
                                                          .arg(st.st_mode, 0, 8)
                                                          .arg(st.st_size)
                                                          .arg(st.st_mtim.tv_sec)
                                                          .arg(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                line += " data=" + QString::fromLatin1(f.readAll().toHex());
        }
        out << line;
    }
    out.sort();
    return out;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Platform::setApplicationTitle("Brimwell"); }
    void init();
    void cleanup();

    void walkWhileFoldersChange_data();
    void walkWhileFoldersChange();
    void walkThroughLinkCycleEnds();
    void listFileChangesBetweenListingAndRun_data();
    void listFileChangesBetweenListingAndRun();
    void fullDisk();
    void readOnlyDisk();
    void settingsStoreUnusable_data();
    void settingsStoreUnusable();
    void addAllWithUnusableStore();
    void settingsStoreCorrupted_data();
    void settingsStoreCorrupted();
    void tenThousandListFiles();
    void listFileOfMillionsOfLines();

private:
    // Runs the creation over the entries; false when the run left the busy
    // flag set.
    [[nodiscard]] bool run(const std::vector<QString>& entries);

    std::unique_ptr<TestDrive> m_drive;
    ScriptedWindowServices m_services;
    QString m_oldCurrent;
};

void TestFaults::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
    m_services.clear();
    m_services.onProcessEvents = nullptr;
    m_oldCurrent = QDir::currentPath();
    QVERIFY(m_drive->enterFolder(m_drive->makeFolder("cwd")));
}

void TestFaults::cleanup()
{
    QDir::setCurrent(m_oldCurrent);
    // Folders a test locked must open again so the drive can go.
    if (!isRoot()) {
        QDirIterator it(m_drive->hostRoot(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
    }
    m_drive.reset();
}

bool TestFaults::run(const std::vector<QString>& entries)
{
    Core::RunGuard busy;
    Core::runCreation(m_drive->context(), entries, m_services, busy, ReportAt::kCreation,
                      ReportAt::kHelp);
    return !busy.isBusy();
}

void TestFaults::walkWhileFoldersChange_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("change");
    QTest::newRow("a sub-folder vanishes") << "w/b"
                                           << "remove";
    QTest::newRow("a sub-folder becomes a file") << "w/b"
                                                 << "file";
    QTest::newRow("the starting folder vanishes") << "w"
                                                  << "remove";
    QTest::newRow("a sub-folder loses permission") << "w/b"
                                                   << "lock";
    QTest::newRow("the starting folder loses permission") << "w"
                                                          << "lock";
}

// The change strikes at every point the walk lets events run, one run each:
// the walk always ends, keeps its order, loses nothing outside the changed
// folder, and reports nothing but a folder that went missing while it was
// being copied (which it keeps, as it does with any failed attribute read).
void TestFaults::walkWhileFoldersChange()
{
    QFETCH(QString, target);
    QFETCH(QString, change);
    if (change == "lock" && isRoot())
        QSKIP("root lists folders whatever their permissions");

    auto build = [&] {
        QDir(m_drive->host("w")).removeRecursively();
        for (const char* f : {"w/a/x", "w/a/y", "w/b/z", "w/c"})
            m_drive->makeFolder(f);
    };
    auto walk = [&] {
        QStringList set{"C:\\w\\"};
        AddFolder::GetSubDirectories2016(m_drive->context(), set, true, m_services);
        return set;
    };
    build();
    const QStringList full = walk();
    QCOMPARE(full, (QStringList{"C:\\w\\", "C:\\w\\a\\", "C:\\w\\b\\", "C:\\w\\c\\",
                                "C:\\w\\a\\x\\", "C:\\w\\a\\y\\", "C:\\w\\b\\z\\"}));
    const int points = m_services.processEventsCount;
    QVERIFY(points > 0);
    QString changed = "C:\\" + target + "\\";
    changed.replace('/', '\\');

    for (int k = 1; k <= points; ++k) {
        build();
        m_services.clear();
        m_services.onProcessEvents = [&, k] {
            if (m_services.processEventsCount != k)
                return;
            const QString host = m_drive->host(target);
            if (change == "lock") {
                ::chmod(QFile::encodeName(host).constData(), 0);
            } else {
                QDir(host).removeRecursively();
                if (change == "file")
                    m_drive->writeFile(target, "in the way");
            }
        };
        const QStringList set = walk();
        m_services.onProcessEvents = nullptr;
        ::chmod(QFile::encodeName(m_drive->host(target)).constData(), 0755);

        qsizetype at = 0;
        for (const QString& item : set) {
            while (at < full.size() && full[at] != item)
                ++at;
            QVERIFY2(at < full.size(),
                     qPrintable(QString("point %1: %2 out of order or unknown").arg(k).arg(item)));
        }
        for (const QString& item : full) {
            if (!item.startsWith(changed))
                QVERIFY2(set.contains(item),
                         qPrintable(QString("point %1 lost %2").arg(k).arg(item)));
        }
        for (const auto& box : m_services.callsOf(Kind::MessageBox))
            QVERIFY2(box.text.contains("GetSubDirectories2016 at line 136"), qPrintable(box.text));
    }
}

// A link back up the tree leads to a folder the walk has been to: it is not
// followed.
void TestFaults::walkThroughLinkCycleEnds()
{
    m_drive->makeFolder("cyc/a");
    QVERIFY(::symlink("..", QFile::encodeName(m_drive->host("cyc/a/up")).constData()) == 0);
    QStringList set{"C:\\cyc\\"};
    AddFolder::GetSubDirectories2016(m_drive->context(), set, true, m_services);
    QCOMPARE(set, (QStringList{"C:\\cyc\\", "C:\\cyc\\a\\"}));
    QVERIFY(m_services.callsOf(Kind::MessageBox).empty());
}

void TestFaults::listFileChangesBetweenListingAndRun_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("made");
    const QStringList both{"a", "c"};
    // The report keeps the error table's text, the summary says why plainly.
    const auto bUnread = [](const QString& words) {
        return "Done.\r\r1 list file could not be read:\rC:\\lists\\b\\b.txt (" + words + ")";
    };
    QTest::newRow("removed") << "remove"
                             << QStringList{report116("File not found"), bUnread("not found")}
                             << both;
    QTest::newRow("its folder removed")
        << "remove folder" << QStringList{report116("Path not found"), bUnread("not found")}
        << both;
    QTest::newRow("replaced by a folder")
        << "folder" << QStringList{report116("Path/File access error"), bUnread("is a folder")}
        << both;
    QTest::newRow("replaced by a named pipe")
        << "pipe"
        << QStringList{report116("Path/File access error"), bUnread("is not a regular file")}
        << both;
    QTest::newRow("made unreadable")
        << "lock" << QStringList{report116("Permission denied"), bUnread("permission denied")}
        << both;
    QTest::newRow("emptied") << "empty"
                             << QStringList{Core::helpMessageText(),
                                            "Would you like to see the help file?"}
                             << QStringList();
}

// The list comes from a real drop of the folder; the middle file changes
// before "Start Creating Folders".
void TestFaults::listFileChangesBetweenListingAndRun()
{
    QFETCH(QString, change);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, made);
    if (change == "lock" && isRoot())
        QSKIP("root reads a file of mode 000");
    m_drive->writeFile("lists/a.txt", "C:\\out\\a\r\n");
    m_drive->writeFile("lists/b/b.txt", "C:\\out\\b\r\n");
    m_drive->writeFile("lists/c.txt", "C:\\out\\c\r\n");
    InputList::Model list;
    InputList::addDropped(m_drive->context(), {"C:\\lists"}, list, m_services);
    QCOMPARE(list.entries(),
             (std::vector<QString>{"C:\\lists\\a.txt", "C:\\lists\\c.txt", "C:\\lists\\b\\b.txt"}));

    const QString b = m_drive->host("lists/b/b.txt");
    if (change == "remove") {
        QVERIFY(QFile::remove(b));
    } else if (change == "remove folder") {
        QVERIFY(QDir(m_drive->host("lists/b")).removeRecursively());
    } else if (change == "folder") {
        QVERIFY(QFile::remove(b));
        m_drive->makeFolder("lists/b/b.txt");
    } else if (change == "pipe") {
        QVERIFY(QFile::remove(b));
        QVERIFY(Hostile::makeFifo(b));
    } else if (change == "lock") {
        QVERIFY(QFile::setPermissions(b, QFile::Permissions()));
    } else {
        m_drive->writeFile("lists/b/b.txt", "");
    }

    QVERIFY2(run(list.entries()), "the busy flag stayed set");
    QCOMPARE(m_services.messageTexts(), messages);
    const QStringList out = QDir(m_drive->host("out")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(out, made);
}

// Too few inodes for every folder: what fits is made, the rest fails
// silently, files already there keep their contents, and the run goes on to
// the folders of the next list file.
void TestFaults::fullDisk()
{
    m_drive->makeFolder("full");
    Hostile::TmpfsMount disk(m_drive->host("full"), "size=64k,nr_inodes=16");
    if (!disk.isMounted())
        QSKIP("mounting a small file system needs privileges this machine does not give");
    m_drive->writeFile("full/keep.txt", "kept");
    const QStringList before = snapshot(m_drive->host("full"));

    QByteArray many = "C:\\full\\deep\\a\\b\\c\\d\\e\r\n";
    for (int i = 0; i < 100; ++i)
        many += "C:\\full\\n" + QByteArray::number(i) + "\r\n";
    m_drive->writeFile("lists/many.txt", many);
    m_drive->writeFile("lists/next.txt", "C:\\elsewhere\r\n");
    QVERIFY2(run({"C:\\lists\\many.txt", "C:\\lists\\next.txt"}), "the busy flag stayed set");

    // The folders that did not fit are named at the end, ten of them shown.
    const QStringList texts = m_services.messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith("Done.\r\r") &&
                 texts[0].contains(" folders could not be created:\r") &&
                 texts[0].contains(" more."),
             qPrintable(texts[0]));
    // Each says why: the lines between the heading and the rest counted.
    const QStringList named = texts[0].split(u'\r').mid(3, 10);
    QCOMPARE(named.size(), 10);
    for (const QString& line : named)
        QVERIFY2(line.endsWith(" (no space left on the drive)"), qPrintable(line));
    QVERIFY(m_drive->isFolder("elsewhere"));
    const QStringList after = snapshot(m_drive->host("full"));
    QVERIFY(after.size() > before.size());
    QVERIFY(after.size() < 100);
    for (const QString& entry : before) {
        if (!entry.startsWith("keep.txt"))
            continue;
        QVERIFY(after.contains(entry));
    }
    QFile kept(m_drive->host("full/keep.txt"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

// A read-only disk: its list file is read, nothing is made on it, nothing on
// it changes, and the folders elsewhere are made.
void TestFaults::readOnlyDisk()
{
    m_drive->makeFolder("ro");
    Hostile::TmpfsMount disk(m_drive->host("ro"), "size=64k");
    if (!disk.isMounted())
        QSKIP("mounting a small file system needs privileges this machine does not give");
    m_drive->writeFile("ro/keep.txt", "kept");
    m_drive->makeFolder("ro/old");
    m_drive->writeFile("ro/list.txt",
                       "C:\\ro\\new\r\nC:\\ro\\old\\new\r\nC:\\ro\\keep.txt\\x\r\nC:\\ro\\old\r\n"
                       "C:\\elsewhere\r\n");
    QVERIFY(disk.remountReadOnly());
    const QStringList before = snapshot(m_drive->host("ro"));

    QVERIFY2(run({"C:\\ro\\list.txt"}), "the busy flag stayed set");

    QCOMPARE(m_services.messageTexts(),
             QStringList{"Done.\r\r3 folders could not be created:\r"
                         "C:\\ro\\new (the drive is read-only)\r"
                         "C:\\ro\\old\\new (the drive is read-only)\r"
                         "C:\\ro\\keep.txt\\x (a file is in the way: C:\\ro\\keep.txt)"});
    QCOMPARE(snapshot(m_drive->host("ro")), before);
    QVERIFY(m_drive->isFolder("elsewhere"));
}

void TestFaults::settingsStoreUnusable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    const QString access = "Path/File access error";
    QTest::newRow("named pipe") << "pipe" << access;
    QTest::newRow("link to a named pipe") << "link to pipe" << access;
    QTest::newRow("character device") << "device" << access;
    QTest::newRow("link to a character device") << "link to device" << access;
    QTest::newRow("folder") << "folder" << access;
    QTest::newRow("a file where its folder should be") << "blocked" << access;
    QTest::newRow("read-only disk") << "read-only"
                                    << "Permission denied";
    QTest::newRow("folder without write permission") << "lock"
                                                     << "Permission denied";
}

// Reading gives the default at once (a pipe would block the reader for good,
// a device would be read without end) and writing fails with the error the
// report shows, leaving whatever stands there as it was.
void TestFaults::settingsStoreUnusable()
{
    QFETCH(QString, kind);
    QFETCH(QString, description);
    const QString config = m_drive->host(".config");
    const QString store = config + "/Quillfen.ini";
    const QByteArray storeBytes = QFile::encodeName(store);
    std::unique_ptr<Hostile::TmpfsMount> disk;
    m_drive->makeFolder(".config");
    if (kind == "pipe") {
        QVERIFY(Hostile::makeFifo(store));
    } else if (kind == "link to pipe") {
        QVERIFY(Hostile::makeFifo(m_drive->host("pipe")));
        QVERIFY(::symlink("../pipe", storeBytes.constData()) == 0);
    } else if (kind == "device" || kind == "link to device") {
        // A private copy of /dev/zero, so a store that replaced it would
        // harm nothing but the test.
        const QString node = kind == "device" ? store : m_drive->host("zero");
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP("making a device node needs privileges this machine does not give");
        if (kind == "link to device")
            QVERIFY(::symlink("../zero", storeBytes.constData()) == 0);
    } else if (kind == "folder") {
        m_drive->makeFolder(".config/Quillfen.ini");
    } else if (kind == "blocked") {
        QVERIFY(QDir(config).removeRecursively());
        m_drive->writeFile(".config", "a file");
    } else if (kind == "read-only") {
        disk = std::make_unique<Hostile::TmpfsMount>(config, "size=64k");
        if (!disk->isMounted() || !disk->remountReadOnly())
            QSKIP("mounting a small file system needs privileges this machine does not give");
    } else if (kind == "lock") {
        if (isRoot())
            QSKIP("root writes whatever the permissions");
        QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QStringList before = snapshot(m_drive->hostRoot());

    QCOMPARE(Store::GetSetting(m_drive->environment().user(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("txt"));
    try {
        Store::SaveSetting(m_drive->environment().user(), kApp, kSection, "Extension", "doc");
        QFAIL("the write was reported as done");
    } catch (const Platform::FsError& e) {
        QCOMPARE(e.description(), description);
    }
    QCOMPARE(Store::GetSetting(m_drive->environment().user(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("txt"));
    QCOMPARE(snapshot(m_drive->hostRoot()), before);
}

// "Add All Text File(s) In Folder" over a store that is a named pipe: both
// writes are reported, and the files are added all the same.
void TestFaults::addAllWithUnusableStore()
{
    m_drive->makeFolder(".config");
    QVERIFY(Hostile::makeFifo(m_drive->host(".config/Quillfen.ini")));
    m_drive->writeFile("tree/a.txt", "C:\\a\r\n");
    m_services.inputs.push_back("txt");
    m_services.folders.push_back("C:\\tree");
    InputList::Model list;
    InputList::addAllInFolder(
        m_drive->context(), list, m_services, nullptr, [](bool) {}, ReportAt::kAddAll);

    QCOMPARE(list.entries(), std::vector<QString>{"C:\\tree\\a.txt"});
    const QStringList texts = m_services.messageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts[0].startsWith("Path/File access error\r\nin Brimwell2021/08/31.Form1."
                                "PushButton3_Click at line 102\r\r"));
    QVERIFY(texts[1].startsWith("Path/File access error\r\nin Brimwell2021/08/31.Form1."
                                "PushButton3_Click at line 110\r\r"));
}

void TestFaults::settingsStoreCorrupted_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray everyByte;
    for (int i = 0; i < 1024; ++i)
        everyByte += char(i % 256);
    QTest::newRow("every byte value") << everyByte;
    QTest::newRow("zero bytes") << QByteArray(4096, '\0');
    QTest::newRow("cut inside a quoted value") << QByteArray("[Brimwell]\nSnapshot=\"C:\\\\a|C:");
    QTest::newRow("cut inside an escape") << QByteArray("[Brimwell]\nExtension=a\\x");
    QTest::newRow("cut inside a section name") << QByteArray("[Brimwell]\nExtension=doc\n[Brim");
    QTest::newRow("section not closed") << QByteArray("[Brimwell\nExtension=doc\n");
    QTest::newRow("not UTF-8") << QByteArray("[Brimwell]\nExtension=\xff\xfe\xc3\n");
    QTest::newRow("a megabyte on one line") << QByteArray(1 << 20, 'a');
    QTest::newRow("variant of an unknown type")
        << QByteArray("[Brimwell]\nExtension=@Variant(\\0\\0\\x3\\xe8\\0\\0\\0\\x1)\n");
    QTest::newRow("list claiming four billion strings")
        << QByteArray("[Brimwell]\nExtension=@Variant(\\0\\0\\0\\xb\\xff\\xff\\xff\\xff)\n");
    QTest::newRow("cut inside a variant") << QByteArray("[Brimwell]\nExtension=@Variant(\\0\\0");
}

// Whatever the file holds, reading gives a text and does not crash, and a
// write makes the store whole again.
void TestFaults::settingsStoreCorrupted()
{
    QFETCH(QByteArray, content);
    m_drive->writeFile(".config/Quillfen.ini", content);

    Store::GetSetting(m_drive->environment().user(), kApp, kSection, "Extension", "txt");
    Store::GetSetting(m_drive->environment().user(), kApp, kSection, "Snapshot", "False");
    Store::SaveSetting(m_drive->environment().user(), kApp, kSection, "Extension", "doc");
    QCOMPARE(Store::GetSetting(m_drive->environment().user(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("doc"));
    Store::SaveSetting(m_drive->environment().user(), kApp, kSection, "LastFolder", "C:\\x");
    QCOMPARE(Store::GetSetting(m_drive->environment().user(), kApp, kSection, "LastFolder", ""),
             QStringLiteral("C:\\x"));
    QCOMPARE(Store::GetSetting(m_drive->environment().user(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("doc"));
}

// Ten thousand list files dropped as one folder, then the run over them all
// (a hundred folders between them, so the test's time goes into the list).
void TestFaults::tenThousandListFiles()
{
    for (int i = 0; i < 10000; ++i)
        m_drive->writeFile(QString("lists/%1.txt").arg(i),
                           "C:\\out\\" + QByteArray::number(i % 100) + "\r\n");
    InputList::Model list;
    InputList::addDropped(m_drive->context(), {"C:\\lists"}, list, m_services);
    QCOMPARE(list.count(), 10000);

    QVERIFY2(run(list.entries()), "the busy flag stayed set");
    QCOMPARE(m_services.messageTexts(), QStringList{"Done."});
    QCOMPARE(QDir(m_drive->host("out")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 100);
}

// Ten million lines (one million under the sanitizers, which multiply the
// time and memory of every line), nearly all empty, a folder every 100,000th.
void TestFaults::listFileOfMillionsOfLines()
{
#if defined(__SANITIZE_ADDRESS__)
    const int lineCount = 1000000;
#else
    const int lineCount = 10000000;
#endif
    QByteArray content;
    content.reserve(qsizetype(lineCount) * 2 + 1000);
    for (int i = 0; i < lineCount; ++i) {
        if (i % 100000 == 0)
            content += "C:\\big\\" + QByteArray::number(i / 100000);
        content += "\r\n";
    }
    m_drive->writeFile("lists/big.txt", content);
    content.clear();
    content.squeeze();

    QVERIFY2(run({"C:\\lists\\big.txt"}), "the busy flag stayed set");
    QCOMPARE(m_services.messageTexts(), QStringList{"Done."});
    QCOMPARE(QDir(m_drive->host("big")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             lineCount / 100000);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
