/*
 * Exercises the Platform::Fs calls and FolderLevels against a TestDrive, whose C: paths land under
 * the drive's host folder and whose Z: paths reach the host's root. Each test builds its own
 * files, folders, pipes, links and locked folders, passes one backslash path to a call, and checks
 * the answer, the error number or the FsFailure kept with it. errorOf folds a thrown FsError into
 * its number, so data rows can write 0 for success. Rows that depend on permissions are skipped
 * under root, and inotify shows that pipes are refused without being opened.
 */
#include "platform/file_reading.h"
#include "platform/folder_levels.h"
#include "platform/folder_listing.h"
#include "platform/fs_error.h"
#include "platform/path_probes.h"
#include "support/test_drive.h"

#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fs = Platform::Fs;
using Platform::Found;

namespace {
// Runs f and returns the number of the FsError it throws, or 0 when it returns; any other
// exception is not caught here and passes through.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Platform::FsError& e) {
        return e.number();
    }
    return 0;
}
} // namespace

class TstFileSystem : public QObject {
    Q_OBJECT

private slots:
    void createFolderErrors_data();
    void createFolderErrors();
    void attributes_data();
    void attributes();
    void readFile_data();
    void readFile();
    void readFileContent();
    void listFolderOrder();
    void listFolderOrderOfTies_data();
    void listFolderOrderOfTies();
    void regularFile_data();
    void regularFile();
    void listFolderKnowsRegularFiles();
    void isFolder_data();
    void isFolder();
    void levelsSeeTheFolderAsCreated_data();
    void levelsSeeTheFolderAsCreated();
    void specialFilesAreNotOpened_data();
    void specialFilesAreNotOpened();
    void listedNamesKeepByteOrderMark();
    void failureCauses_data();
    void failureCauses();
    void causeOfHostError_data();
    void causeOfHostError();
};

// Setting up: C:\file is a file, C:\dir a folder.
void TstFileSystem::createFolderErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("new") << "C:\\dir\\new" << 0;
    // A missing parent and a file standing where a parent should be give the same 76;
    // failureCauses tells them apart through Found.
    QTest::newRow("parent missing") << "C:\\missing\\new" << 76;
    QTest::newRow("file in the way of a parent") << "C:\\file\\new" << 76;
    QTest::newRow("exists as folder") << "C:\\dir" << 75;
    QTest::newRow("exists as file") << "C:\\file" << 75;
    QTest::newRow("invalid name") << "C:\\dir\\a?b" << 52;
    QTest::newRow("missing drive") << "R:\\x" << 76;
    QTest::newRow("UNC") << "\\\\host\\share\\x" << 68;
    QTest::newRow("empty") << "" << 76;
    // One name of 300 characters, well past 255, gives 75 here, the same number as a name that
    // already exists.
    QTest::newRow("name too long") << "C:\\dir\\" + QString(300, 'n') << 75;
}

void TstFileSystem::createFolderErrors()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    TestDrive drive;
    drive.writeFile("file", "x");
    drive.makeFolder("dir");
    QCOMPARE(errorOf([&] { Fs::createFolder(drive.environment(), drive.folders(), path); }), error);
    // A call that returned normally is checked on the host as well, since returning is not proof
    // that the folder exists.
    if (error == 0)
        QVERIFY(drive.isFolder("dir/new"));
}

// The values relate by sums: a dot-name adds 2 to its plain kind (32 to 34, 16 to 18), a link adds
// 1024 to its target's kind (16 to 1040, 32 to 1056), and the drive's root reads as a plain
// folder.
void TstFileSystem::attributes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("attributes");
    QTest::newRow("folder") << "C:\\dir" << 16;
    QTest::newRow("file") << "C:\\file.txt" << 32;
    QTest::newRow("dot-file") << "C:\\.hidden" << 34;
    QTest::newRow("dot-folder") << "C:\\.cfg" << 18;
    QTest::newRow("link to folder") << "C:\\dirlink" << 1040;
    QTest::newRow("link to file") << "C:\\filelink" << 1056;
    QTest::newRow("drive root") << "C:\\" << 16;
}

void TstFileSystem::attributes()
{
    QFETCH(QString, path);
    QFETCH(int, attributes);
    TestDrive drive;
    drive.makeFolder("dir");
    drive.makeFolder(".cfg");
    drive.writeFile("file.txt", "x");
    drive.writeFile(".hidden", "x");
    // QFile::link makes symbolic links on Unix; the link rows carry their target's kind plus 1024,
    // so attributes reports what the link leads to.
    QVERIFY(QFile::link(drive.host("dir"), drive.host("dirlink")));
    QVERIFY(QFile::link(drive.host("file.txt"), drive.host("filelink")));
    QCOMPARE(Fs::attributes(drive.environment(), path), attributes);
}

// The number tells which level was missing: a missing last name gives 53, while a missing folder
// on the way, a file used as a folder or an unmapped drive give 76; a folder, a pipe and a device
// all give 75.
void TstFileSystem::readFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("missing file") << "C:\\nope.txt" << 53;
    QTest::newRow("missing folder on the way") << "C:\\nope\\a.txt" << 76;
    QTest::newRow("through a file") << "C:\\file.txt\\a.txt" << 76;
    QTest::newRow("folder") << "C:\\dir" << 75;
    QTest::newRow("named pipe") << "C:\\fifo" << 75;
    QTest::newRow("device") << "Z:\\dev\\zero" << 75;
    QTest::newRow("missing drive") << "K:\\a.txt" << 76;
}

void TstFileSystem::readFile()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    TestDrive drive;
    drive.makeFolder("dir");
    drive.writeFile("file.txt", "x");
    // Opening a named pipe for reading waits for a writer unless O_NONBLOCK is given, so the
    // "named pipe" row finishes only if readFile refuses the pipe without such an open.
    QCOMPARE(::mkfifo(QFile::encodeName(drive.host("fifo")).constData(), 0600), 0);
    QCOMPARE(errorOf([&] { Fs::readFile(drive.environment(), path); }), error);
}

void TstFileSystem::readFileContent()
{
    TestDrive drive;
    // The length argument keeps all six bytes, CR LF and the embedded NUL included, where a bare
    // char-pointer constructor would stop at the NUL; readFile must return them untranslated.
    QByteArray bytes("a\r\nb\0c", 6);
    drive.writeFile("f.bin", bytes);
    QCOMPARE(Fs::readFile(drive.environment(), "C:\\f.bin"), bytes);
    // The third argument caps the byte count: 4 gives "a\r\nb", 0 gives an empty array, and 100,
    // past the six-byte size, gives the whole file.
    QCOMPARE(Fs::readFile(drive.environment(), "C:\\f.bin", 4), bytes.left(4));
    QCOMPARE(Fs::readFile(drive.environment(), "C:\\f.bin", 0), QByteArray());
    QCOMPARE(Fs::readFile(drive.environment(), "C:\\f.bin", 100), bytes);
    drive.writeFile("empty", QByteArray());
    QCOMPARE(Fs::readFile(drive.environment(), "C:\\empty"), QByteArray());
}

void TstFileSystem::listFolderOrder()
{
    TestDrive drive;
    for (const char* n : {"b.txt", "A.txt", "_x", "a2", "C"})
        drive.writeFile(QString("d/") + n, "x");
    drive.makeFolder("d/B");
    // linkdir is a link to the folder B, and the listing marks it as a folder, so isFolder follows
    // links.
    QVERIFY(QFile::link(drive.host("d/B"), drive.host("d/linkdir")));
    // Worked order: upper-cased the names are A.TXT, A2, B, B.TXT, C, LINKDIR, _X; "." (0x2E)
    // sorts before "2" (0x32), a name comes before any longer name it starts, and "_" (0x5F) comes
    // after "Z" (0x5A).
    const auto entries = Fs::listFolder(drive.environment(), "C:\\d");
    QStringList names;
    QList<bool> folders;
    for (const auto& e : entries) {
        names << e.name;
        folders << e.isFolder;
    }
    // NTFS compares upper-cased names code by code: "_" comes after the letters.
    QCOMPARE(names, (QStringList{"A.txt", "a2", "B", "b.txt", "C", "linkdir", "_x"}));
    QCOMPARE(folders, (QList<bool>{false, false, true, false, false, true, false}));
    // Listing a missing folder and listing a regular file (C:\d\C) both fail with 76.
    QCOMPARE(errorOf([&] { Fs::listFolder(drive.environment(), "C:\\nope"); }), 76);
    QCOMPARE(errorOf([&] { Fs::listFolder(drive.environment(), "C:\\d\\C"); }), 76);
}

// Names equal once upper-cased keep the order of their own codes; a name
// beyond ASCII is compared by its upper case, as are the ASCII names beside
// it ("ß" is "SS" upper-cased, so it sorts among the S names).
void TstFileSystem::listFolderOrderOfTies_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    // Worked: "b" and "B" tie as B, so their own codes decide and "B" (0x42) comes first; "ab"
    // comes before "A_" because "B" (0x42) is below "_" (0x5F), and "a" comes before both as a
    // shorter name they start with.
    QTest::newRow("ASCII ties") << QStringList{"b", "B", "a", "A_", "ab"}
                                << QStringList{"a", "ab", "A_", "B", "b"};
    // Worked: upper-cased the names are A, SR, SS, ST, Z, _, É, É; "_" (0x5F) is above "Z" (0x5A)
    // and below "É" (0xC9), and the tied É and é fall back to their own codes, 0xC9 before 0xE9.
    QTest::newRow("beyond ASCII")
        << QStringList{"z", QStringLiteral("\u00e9"), "st", "_", QStringLiteral("\u00c9"),
                       "a", QStringLiteral("\u00df"), "sr"}
        << QStringList{"a", "sr", QStringLiteral("\u00df"), "st",
                       "z", "_",  QStringLiteral("\u00c9"), QStringLiteral("\u00e9")};
}

void TstFileSystem::listFolderOrderOfTies()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    TestDrive drive;
    for (const QString& n : names)
        drive.writeFile("d/" + n, "x");
    QStringList listed;
    for (const auto& e : Fs::listFolder(drive.environment(), "C:\\d"))
        listed << e.name;
    // The whole sequence is compared, so the listing's own order is under test, not just which
    // names it holds.
    QCOMPARE(listed, expected);
}

void TstFileSystem::regularFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("regular");
    QTest::newRow("file") << "C:\\file.txt" << true;
    QTest::newRow("hidden file") << "C:\\.h" << true;
    QTest::newRow("folder") << "C:\\dir" << false;
    QTest::newRow("missing") << "C:\\nope" << false;
    QTest::newRow("pipe") << "C:\\fifo" << false;
    QTest::newRow("device") << "Z:\\dev\\null" << false;
    QTest::newRow("UNC") << "\\\\s\\x" << false;
}

void TstFileSystem::regularFile()
{
    QFETCH(QString, path);
    QFETCH(bool, regular);
    TestDrive drive;
    drive.makeFolder("dir");
    drive.writeFile("file.txt", "x");
    drive.writeFile(".h", "x");
    QCOMPARE(::mkfifo(QFile::encodeName(drive.host("fifo")).constData(), 0600), 0);
    // isRegularFile answers with a bool in every row, missing, device and UNC paths included, so
    // no row goes through errorOf.
    QCOMPARE(Fs::isRegularFile(drive.environment(), path), regular);
}

void TstFileSystem::listFolderKnowsRegularFiles()
{
    TestDrive drive;
    drive.writeFile("d/file.txt", "x");
    drive.writeFile("d/.h", "x");
    drive.makeFolder("d/dir");
    QVERIFY(QFile::link(drive.host("d/file.txt"), drive.host("d/filelink")));
    QVERIFY(QFile::link(drive.host("d/dir"), drive.host("d/dirlink")));
    QVERIFY(QFile::link(drive.host("d/nope"), drive.host("d/dangling")));
    QCOMPARE(::mkfifo(QFile::encodeName(drive.host("d/fifo")).constData(), 0600), 0);
    // A name that is not UTF-8 reads back as another name.
    const QByteArray raw = QFile::encodeName(drive.host("d")) + "/caf\xE9.txt";
    // ::open with the raw bytes keeps the single 0xE9 byte, which is not valid UTF-8; the file is
    // made from these exact bytes rather than through a QString.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary folder cannot remove a name it cannot decode.
    const auto removeRaw = qScopeGuard([&raw] { ::unlink(raw.constData()); });

    QMap<QString, bool> known;
    // Each entry marked regular is probed again by its listed name, so a true flag has to lead
    // back to a regular file.
    for (const Fs::DirEntry& e : Fs::listFolder(drive.environment(), "C:\\d")) {
        known.insert(e.name, e.knownRegularFile);
        // What the listing knows, a probe of the path confirms.
        if (e.knownRegularFile)
            QVERIFY2(Fs::isRegularFile(drive.environment(), "C:\\d\\" + e.name),
                     qPrintable(e.name));
    }
    // Eight names are made: file.txt, .h, dir, the three links, fifo and the raw name; none may be
    // dropped, the dangling link and the undecodable name included.
    QCOMPARE(known.size(), 8);
    QCOMPARE(known.value("file.txt"), true);
    QCOMPARE(known.value(".h"), true);
    // A link to a regular file counts as one, so the flag follows links; the dangling link does
    // not.
    QCOMPARE(known.value("filelink"), true);
    QCOMPARE(known.value("dir"), false);
    QCOMPARE(known.value("dirlink"), false);
    QCOMPARE(known.value("dangling"), false);
    QCOMPARE(known.value("fifo"), false);
    // The raw name is looked up as QFile::decodeName gives it, the name the listing reports; it is
    // not marked regular, though the host file it came from is one.
    QCOMPARE(known.value(QFile::decodeName("caf\xE9.txt")), false);
}

void TstFileSystem::isFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder") << "C:\\dir" << true;
    QTest::newRow("trailing backslash") << "C:\\dir\\" << true;
    QTest::newRow("file") << "C:\\file.txt" << false;
    QTest::newRow("link to folder") << "C:\\dirlink" << true;
    QTest::newRow("link to file") << "C:\\filelink" << false;
    QTest::newRow("dangling link") << "C:\\dangling" << false;
    QTest::newRow("missing") << "C:\\nope" << false;
    QTest::newRow("through a file") << "C:\\file.txt\\x" << false;
    QTest::newRow("drive root") << "C:\\" << true;
    // An unmapped drive, a UNC path and an empty path answer false rather than throwing.
    QTest::newRow("missing drive") << "K:\\" << false;
    QTest::newRow("UNC") << "\\\\s\\x" << false;
    QTest::newRow("empty") << "" << false;
}

// The directory bit of attributes(), without its failures.
void TstFileSystem::isFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, folder);
    TestDrive drive;
    drive.makeFolder("dir");
    drive.writeFile("file.txt", "x");
    QVERIFY(QFile::link(drive.host("dir"), drive.host("dirlink")));
    QVERIFY(QFile::link(drive.host("file.txt"), drive.host("filelink")));
    QVERIFY(QFile::link(drive.host("nope"), drive.host("dangling")));
    QCOMPARE(Fs::isFolder(drive.environment(), path), folder);
    // Where attributes throws, bits stays 0 and its Directory bit reads clear, which must agree
    // with isFolder's false for that path.
    int bits = 0;
    try {
        bits = Fs::attributes(drive.environment(), path);
    } catch (const Platform::FsError&) {
    }
    QCOMPARE((bits & Fs::Attr::Directory) != 0, folder);
}

void TstFileSystem::levelsSeeTheFolderAsCreated_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("translated"); // creation takes the path
    QTest::addColumn<bool>("folder");
    QTest::newRow("plain name") << "C:\\sp" << true << true;
    // Creation trims "dot." to "dot", and only "dot." was made, so the folder creation would reach
    // does not exist.
    QTest::newRow("only the written name exists") << "C:\\dot." << true << false;
    QTest::newRow("trimmed name exists") << "C:\\sp . " << true << true;
    QTest::newRow("names above trimmed") << "C:\\x. \\y.." << true << true;
    // " .." trims to nothing and is dropped rather than read as a step up, leaving C:\x\y.
    QTest::newRow("a name trimmed away") << "C:\\x\\ ..\\y" << true << true;
    QTest::newRow("trimmed to a file") << "C:\\f." << true << false;
    QTest::newRow("trimmed to the drive's root") << "C:\\..." << true << true;
    // Creation refuses "|", so the path is looked at as written, and the host folder "a|b" made
    // below exists.
    QTest::newRow("refused name, written one exists") << "C:\\a|b" << false << true;
    QTest::newRow("refused name, missing") << "C:\\a|c" << false << false;
    QTest::newRow("missing drive") << "K:\\x." << false << false;
}

// The folder a creation would make, not the name as written; a path creation
// refuses is left to be looked at as written.
void TstFileSystem::levelsSeeTheFolderAsCreated()
{
    QFETCH(QString, path);
    QFETCH(bool, translated);
    QFETCH(bool, folder);
    TestDrive drive;
    drive.makeFolder("dot.");
    drive.makeFolder("sp");
    drive.makeFolder("a|b");
    drive.makeFolder("x/y");
    drive.writeFile("f", "x");
    const Fs::FolderLevels levels(drive.environment(), drive.folders(), path);
    QCOMPARE(levels.isTranslated(), translated);
    // A translated path is answered by the levels themselves; a refused one through Fs::isFolder
    // on the path as written.
    QCOMPARE(translated ? levels.isFolder() : Fs::isFolder(drive.environment(), path), folder);
}

// A pipe (directly or through a link) is refused from its type alone: it is
// never opened, which an inotify watch on it would see.
void TstFileSystem::specialFilesAreNotOpened_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("pipe") << false;
    QTest::newRow("link to a pipe") << true;
}

void TstFileSystem::specialFilesAreNotOpened()
{
    QFETCH(bool, link);
    TestDrive drive;
    const QByteArray fifo = QFile::encodeName(drive.host("p"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    if (link)
        QCOMPARE(::symlink(fifo.constData(), QFile::encodeName(drive.host("l")).constData()), 0);
    // IN_NONBLOCK makes the final read return at once with EAGAIN when no event is queued, instead
    // of waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([&] { ::close(watch); });
    // The watch is on the pipe's own inode for IN_OPEN, so an open made through the link would be
    // reported as well.
    QVERIFY(::inotify_add_watch(watch, fifo.constData(), IN_OPEN) >= 0);

    const QString path = link ? QStringLiteral("C:\\l") : QStringLiteral("C:\\p");
    QCOMPARE(errorOf([&] { Fs::readFile(drive.environment(), path); }), 75);
    QCOMPARE(errorOf([&] { Fs::readFile(drive.environment(), path, 1); }), 75);
    char events[4096];
    // -1 with EAGAIN means no event was queued: neither readFile call opened the pipe.
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
    QCOMPARE(errno, EAGAIN);
}

// A name starting with U+FEFF is its own name, beside the one without it.
void TstFileSystem::listedNamesKeepByteOrderMark()
{
    TestDrive drive;
    const QString bom(QChar(0xFEFF));
    drive.writeFile("a.txt", "1");
    // The two files differ only by the leading U+FEFF and hold different contents, so a read tells
    // which one was reached.
    drive.writeFile(bom + "a.txt", "2");
    drive.makeFolder(bom + "sub");
    const auto entries = Fs::listFolder(drive.environment(), "C:\\");
    QStringList names;
    for (const Fs::DirEntry& e : entries) {
        names << e.name;
        if (e.name == bom + "a.txt")
            QVERIFY(e.knownRegularFile);
        if (e.name == bom + "sub")
            QVERIFY(e.isFolder);
    }
    names.sort();
    QCOMPARE(names, (QStringList{"a.txt", bom + "a.txt", bom + "sub"}));
    // Reading "2" proves the BOM-prefixed name reached its own file, not a.txt.
    QCOMPARE(Fs::readFile(drive.environment(), "C:\\" + bom + "a.txt"), QByteArray("2"));
}

// Each failure keeps what was found and where, beside the number the error
// report shows. Setting up: C:\\file and C:\\dir\\inner are files, C:\\ro a
// folder its owner may only read, holding a file of mode 000.
void TstFileSystem::failureCauses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("hostErrno");
    QTest::addColumn<bool>("asUser"); // permissions bind only an ordinary user
    const QString longName(256, u'n');
    // Every name fits, the whole path does not.
    QString tooLong = "C:\\dir";
    // 25 parts of 200 characters plus separators make over 5000 bytes after C:\dir, above Linux's
    // PATH_MAX of 4096, while each part stays under 255.
    for (int i = 0; i < 25; ++i)
        tooLong += u'\\' + QString(200, u'p');
    const auto row = [](const char* name, const char* operation, const QString& path, int number,
                        Found found, const QString& where, int hostErrno, bool asUser = false) {
        QTest::newRow(name) << QString::fromLatin1(operation) << path << number << int(found)
                            << where << hostErrno << asUser;
    };
    row("create: file in the way", "create", "C:\\file\\new", 76, Found::FileInTheWay, "C:\\file",
        ENOTDIR);
    // where is C:\dir\inner, the file blocking the way, two levels above the requested path rather
    // than its parent.
    row("create: file in the way, levels up", "create", "C:\\dir\\inner\\a\\b", 76,
        Found::FileInTheWay, "C:\\dir\\inner", ENOTDIR);
    row("create: folder there", "create", "C:\\dir", 75, Found::AlreadyExists, "C:\\dir", EEXIST);
    // For a missing parent, where is the whole requested path, not the missing folder C:\nope.
    row("create: parent missing", "create", "C:\\nope\\new", 76, Found::Missing, "C:\\nope\\new",
        ENOENT);
    // An unmapped drive carries no host errno, and where is the drive's root, R:\.
    row("create: unmapped drive", "create", "R:\\x", 76, Found::DriveNotMapped, "R:\\", 0);
    // where stops at the refused part, C:\dir\a?b, leaving out the \c after it, and no host errno
    // is kept.
    row("create: name not allowed", "create", "C:\\dir\\a?b\\c", 52, Found::NameNotAllowed,
        "C:\\dir\\a?b", 0);
    row("create: part over 255 bytes", "create", "C:\\dir\\" + longName + "\\sub", 75,
        Found::NameTooLong, "C:\\dir\\" + longName, ENAMETOOLONG);
    // C:\ro is 0555, so making anything inside fails with EACCES for every user but root.
    row("create: folder refuses", "create", "C:\\ro\\new", 70, Found::PermissionDenied, "C:\\ro",
        EACCES, true);
    // C:\locked cannot be entered: it refused, not C:\locked\a, which is
    // the folder the new one goes in.
    row("create: a folder above cannot be entered", "create", "C:\\locked\\a\\new", 70,
        Found::PermissionDenied, "C:\\locked", EACCES, true);
    row("create: path too long", "create", tooLong, 75, Found::PathTooLong, tooLong, ENAMETOOLONG);
    row("read: missing", "read", "C:\\nope.txt", 53, Found::Missing, "C:\\nope.txt", ENOENT);
    // A missing folder on the way is Missing like a missing file, but with 76 in place of 53.
    row("read: folder missing", "read", "C:\\nope\\a.txt", 76, Found::Missing, "C:\\nope\\a.txt",
        ENOENT);
    // A folder and a pipe are refused by their type, so no host errno comes with them.
    row("read: a folder", "read", "C:\\dir", 75, Found::IsAFolder, "C:\\dir", 0);
    row("read: a pipe", "read", "C:\\fifo", 75, Found::NotARegularFile, "C:\\fifo", 0);
    row("read: file in the way", "read", "C:\\file\\a.txt", 76, Found::FileInTheWay,
        "C:\\file\\a.txt", ENOTDIR);
    row("read: name over 255 bytes", "read", "C:\\" + longName, 76, Found::NameTooLong,
        "C:\\" + longName, ENAMETOOLONG);
    row("read: path too long", "read", tooLong + "\\a.txt", 76, Found::PathTooLong,
        tooLong + "\\a.txt", ENAMETOOLONG);
    // secret is mode 000, so opening it fails for every user but root.
    row("read: no permission", "read", "C:\\ro\\secret", 70, Found::PermissionDenied,
        "C:\\ro\\secret", EACCES, true);
    row("list: a file", "list", "C:\\file", 76, Found::FileInTheWay, "C:\\file", ENOTDIR);
    row("list: missing", "list", "C:\\nope", 76, Found::Missing, "C:\\nope", ENOENT);
    row("attributes: missing", "attributes", "C:\\dir\\nope", 76, Found::Missing, "C:\\dir\\nope",
        ENOENT);
}

void TstFileSystem::failureCauses()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, number);
    QFETCH(int, found);
    QFETCH(QString, where);
    QFETCH(int, hostErrno);
    QFETCH(bool, asUser);
    // Root passes permission checks, so those rows would succeed and leave failure empty.
    if (asUser && ::geteuid() == 0)
        QSKIP("root passes every permission check");
    TestDrive drive;
    drive.writeFile("file", "x");
    drive.writeFile("dir/inner", "x");
    QCOMPARE(::mkfifo(QFile::encodeName(drive.host("fifo")).constData(), 0600), 0);
    drive.writeFile("ro/secret", "x");
    QVERIFY(QFile::setPermissions(drive.host("ro/secret"), QFile::Permissions()));
    QCOMPARE(::chmod(QFile::encodeName(drive.host("ro")).constData(), 0555), 0);
    drive.makeFolder("locked/a");
    // locked is closed only after locked/a is made, since nothing could be made inside a folder of
    // mode 0.
    QCOMPARE(::chmod(QFile::encodeName(drive.host("locked")).constData(), 0), 0);
    // Restores 0755 on every return after this point, so the drive's clean-up can enter and delete
    // ro and locked.
    const auto writable = qScopeGuard([&] {
        ::chmod(QFile::encodeName(drive.host("ro")).constData(), 0755);
        ::chmod(QFile::encodeName(drive.host("locked")).constData(), 0755);
    });

    std::optional<Platform::FsFailure> failure;
    try {
        if (operation == "create")
            Fs::createFolder(drive.environment(), drive.folders(), path);
        else if (operation == "read")
            Fs::readFile(drive.environment(), path);
        else if (operation == "list")
            Fs::listFolder(drive.environment(), path);
        else
            Fs::attributes(drive.environment(), path);
    } catch (const Platform::FsError& e) {
        // The failure is copied out, and the error's description must equal the one built from
        // that failure, so the message shown and the cause kept cannot differ.
        failure = e.failure();
        QCOMPARE(e.description(), failure->description());
    }
    QVERIFY(failure);
    QCOMPARE(failure->number, number);
    QCOMPARE(int(failure->found), found);
    QCOMPARE(failure->path, where);
    QCOMPARE(failure->hostErrno, hostErrno);
}

// The host errors no fixture here can bring about on demand (a network
// share timing out, a quota), beside those the fixtures of the creation run
// meet, for the cause they are told as.
void TstFileSystem::causeOfHostError_data()
{
    QTest::addColumn<int>("hostErrno");
    QTest::addColumn<int>("found");
    const auto row = [](const char* name, int hostErrno, Found found) {
        QTest::newRow(name) << hostErrno << int(found);
    };
    // Five network and I/O errnos, EIO included, all become ShareNotAnswering.
    row("ENOTCONN", ENOTCONN, Found::ShareNotAnswering);
    row("ECONNABORTED", ECONNABORTED, Found::ShareNotAnswering);
    row("EIO", EIO, Found::ShareNotAnswering);
    row("ETIMEDOUT", ETIMEDOUT, Found::ShareNotAnswering);
    row("EHOSTDOWN", EHOSTDOWN, Found::ShareNotAnswering);
    row("ENOSPC", ENOSPC, Found::NoSpace);
    row("EDQUOT", EDQUOT, Found::NoSpace);
    row("EROFS", EROFS, Found::ReadOnly);
    row("EPERM", EPERM, Found::PermissionDenied);
    row("ELOOP", ELOOP, Found::Other);
    row("EMLINK", EMLINK, Found::Other);
}

void TstFileSystem::causeOfHostError()
{
    QFETCH(int, hostErrno);
    QFETCH(int, found);
    // The same answer is required for three operations, so the cause must not depend on which call
    // failed.
    for (const auto operation : {Platform::FsOperation::OpenFile, Platform::FsOperation::FolderPath,
                                 Platform::FsOperation::MakeFolder}) {
        const Platform::FsFailure f =
            Platform::FsFailure::fromErrno(operation, hostErrno, QStringLiteral("S:\\x"));
        QCOMPARE(int(f.found), found);
        QCOMPARE(f.hostErrno, hostErrno);
        QCOMPARE(f.path, QStringLiteral("S:\\x"));
    }
}

QTEST_GUILESS_MAIN(TstFileSystem)
#include "tst_file_system.moc"
