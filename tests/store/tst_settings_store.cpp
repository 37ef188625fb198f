/*
 * Tests Store::GetSetting and Store::SaveSetting against a fresh TestDrive per case, whose user
 * folders place the store at .config/<app>.ini under the drive. The test executable doubles as its
 * own helper process: main looks at argv first and, for "--settings-child" or "--save-child", runs
 * childMain or saveChildMain instead of the QtTest runner. The cross-process cases start this same
 * program through QProcess with the drive's environment and read its standard output back.
 * Together the cases cover defaults for absent keys, exact round trips of awkward values,
 * separation by app and section, FsError numbers on failed writes, damaged files, stale lock
 * files, and byte-for-byte keeping of what the user wrote in the file.
 */
#include "platform/fs_error.h"
#include "store/settings_store.h"
#include "support/test_drive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The app name picks the file: storePath below builds .config/Quillfen.ini from it, and "OtherApp"
// in addressesAreSeparate yields its own OtherApp.ini.
const QString kApp = QStringLiteral("Quillfen");
// The section header the store reads and writes under; corrupted and hand-written files in the
// data rows spell it out as [Brimwell].
const QString kSection = QStringLiteral("Brimwell");

// Every character from 1 to 255, then the ones an INI file gives meaning to.
QString everyByteValue()
{
    // Starting at 1 leaves out the NUL character, so the result is 255 single characters followed
    // by the suffix.
    QString v;
    for (int c = 1; c < 256; ++c)
        v += QChar(c);
    // The suffix holds line breaks, a [Brimwell] header and an Extension= line, so a value stored
    // without escaping would read back as separate lines and keys instead of one value.
    return v + QStringLiteral(" |=;\"' \r\n[Brimwell]\r\nExtension=x\\x41 , @Invalid() ");
}

QString storePath(const TestDrive& drive)
{
    // The host path of the store file for kApp, which the tests check for existence or read byte
    // by byte.
    return drive.host(QStringLiteral(".config/Quillfen.ini"));
}

// The helper mode: a second copy of this program reads one key and prints it,
// then writes another, as a second run of the program would.
int childMain(int argc, char** argv)
{
    // argv is program, "--settings-child", the key to read, the key to write and its value; main
    // only comes here when argc is exactly 5.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The folders come from this process's own environment, which the parent set to the drive's
    // through setProcessEnvironment.
    const Platform::UserFolders user = Platform::UserFolders::fromProcess();
    // The read comes before the write, so the parent sees what was on disk when the child started;
    // "absent" is what it prints if the key is missing.
    const QString value =
        Store::GetSetting(user, kApp, kSection, args.at(2), QStringLiteral("absent"));
    const QByteArray out = value.toUtf8();
    // Raw UTF-8 with no line break after it, because the parent compares the output with the
    // expected value exactly.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    Store::SaveSetting(user, kApp, kSection, args.at(3), args.at(4));
    return 0;
}

// The helper mode for a lock: one write, printing "ok" or "error <number>".
int saveChildMain(int argc, char** argv)
{
    // argv is program, "--save-child", key and value; main checks for argc 4.
    QCoreApplication app(argc, argv);
    QByteArray out = "ok";
    // Only FsError is caught and turned into text; the exit code stays 0 either way, so the parent
    // judges the outcome by the exact "ok" or "error N" text.
    try {
        Store::SaveSetting(Platform::UserFolders::fromProcess(), kApp, kSection,
                           app.arguments().at(2), app.arguments().at(3));
    } catch (const Platform::FsError& e) {
        out = "error " + QByteArray::number(e.number());
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

} // namespace

// Each slot is one QtTest case; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class TstSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void absentValueReadsDefaultAndCreatesNothing();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void addressesAreSeparate();
    void secondProcessSeesWrites();
    void unwritableStoreThrows_data();
    void unwritableStoreThrows();
    void unwritableCorruptedStoreThrows();
    void corruptedStoreReadsDefaults_data();
    void corruptedStoreReadsDefaults();
    void leftLockIsNeverWaitedForLong_data();
    void leftLockIsNeverWaitedForLong();
    void savesKeepTheFile_data();
    void savesKeepTheFile();
    void savesReplaceTheFileOrNothing();
};

void TstSettingsStore::absentValueReadsDefaultAndCreatesNothing()
{
    TestDrive drive;
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("txt"));
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot",
                               QString::fromUtf16(Store::kFalseText)),
             QStringLiteral("False"));
    // An empty default comes back as an empty string, which QCOMPARE accepts against a null
    // QString.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "LastFolder", ""), QString());
    // Three reads of absent keys must not create the store file.
    QVERIFY(!QFile::exists(storePath(drive)));

    // A section that exists does not make its other keys present.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "doc");
    // After the save the file and section exist, yet an unsaved key still yields its default.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "LastFolder", "none"),
             QStringLiteral("none"));
}

void TstSettingsStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Each row is a value that has a meaning in an INI file or in its escaping, and must come back
    // unchanged.
    QTest::newRow("plain") << QStringLiteral("doc");
    QTest::newRow("empty") << QString("");
    QTest::newRow("blanks around") << QStringLiteral("  .txt  ");
    QTest::newRow("folder") << QStringLiteral("C:\\test\\a b");
    QTest::newRow("separators") << QStringLiteral("a|b=c;d,e");
    QTest::newRow("comma list") << QStringLiteral("a, b");
    QTest::newRow("quotes") << QStringLiteral("\"quoted\" and 'single'");
    QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\rthree\n");
    QTest::newRow("looks like a variant") << QStringLiteral("@Variant(x)");
    QTest::newRow("looks like a section") << QStringLiteral("\n[Other]\nKey=1");
    QTest::newRow("hex escape text") << QStringLiteral("\\x41\\n\\");
    QTest::newRow("every byte") << everyByteValue();
    QTest::newRow("outside the code page") << QStringLiteral("\u20AC\u6F22\u0100");
}

void TstSettingsStore::valuesRoundTrip()
{
    QFETCH(QString, value);
    TestDrive drive;
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Snapshot", value);
    // Any save creates the file, even for the "empty" row.
    QVERIFY(QFile::exists(storePath(drive)));
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot", "default"), value);
    // Another key written afterwards leaves it as it was.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "txt");
    // Checked again after a second key is saved, so rewriting the file for another key keeps this
    // value exactly.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot", "default"), value);
}

void TstSettingsStore::addressesAreSeparate()
{
    TestDrive drive;
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "doc");
    Store::SaveSetting(drive.userFolders(), kApp, "Other", "Extension", "csv");
    Store::SaveSetting(drive.userFolders(), "OtherApp", kSection, "Extension", "md");
    // The second write to the same app, section and key overwrites only that address; the other
    // two writes stay as they were.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "log"); // replaces
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("log"));
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, "Other", "Extension", "txt"),
             QStringLiteral("csv"));
    QCOMPARE(Store::GetSetting(drive.userFolders(), "OtherApp", kSection, "Extension", "txt"),
             QStringLiteral("md"));
    // A different app name gets a file of its own next to Quillfen.ini.
    QVERIFY(QFile::exists(drive.host(".config/OtherApp.ini")));
}

void TstSettingsStore::secondProcessSeesWrites()
{
    TestDrive drive;
    const QString value = everyByteValue();
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Snapshot", value);

    // The child writes this value, which holds backslashes, a space before CR LF and the | and =
    // separators.
    const QString answer = QStringLiteral("C:\\chosen folder\\ \r\n|=");
    QProcess child;
    child.setProcessEnvironment(drive.processEnvironment());
    // The arguments are the key to read, the key to write and its value, giving argc 5 for main's
    // check.
    child.start(QCoreApplication::applicationFilePath(),
                {"--settings-child", "Snapshot", "LastFolder", answer});
    // Waits up to 30 seconds for the child before failing.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The child printed the parent's earlier write, so that save was on disk before the child read
    // it.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), value);
    // The parent reads back the child's write, and the next line checks that the child's save kept
    // the parent's key.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "LastFolder", ""), answer);
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot", ""), value);
}

void TstSettingsStore::unwritableStoreThrows_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::addColumn<int>("number");
    // Both fail for root as well.
    QTest::newRow("folder where the file goes") << ".config/Quillfen.ini" << true << 75;
    QTest::newRow("file where the folder goes") << ".config" << false << 75;
}

void TstSettingsStore::unwritableStoreThrows()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    QFETCH(int, number);
    TestDrive drive;
    // The blocker is put in place before any save, so the store must create the file or folder
    // itself and cannot.
    if (blockerIsFolder)
        drive.makeFolder(blocker);
    else
        drive.writeFile(blocker, "not a folder");

    try {
        Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "doc");
        // Reached only when SaveSetting returns without throwing.
        QFAIL("the write was reported as done");
    } catch (const Platform::FsError& e) {
        QCOMPARE(e.number(), number);
    }
    // Nothing half-written is read back later.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("txt"));
}

void TstSettingsStore::unwritableCorruptedStoreThrows()
{
    // Root is not held back by the folder's permission bits, so this case cannot fail the write
    // for root.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    TestDrive drive;
    // The header lacks its closing bracket, so the save has to deal with a damaged file as well as
    // a read-only folder.
    drive.writeFile(".config/Quillfen.ini", "[Brimwell\nExtension=doc\n");
    const QString folder = drive.host(".config");
    // Only the folder's rights change to 0555; the file keeps the rights writeFile gave it.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    // The guard runs on every exit from this function, QFAIL and QSKIP included, putting back 0755
    // so entries in the folder can be removed again.
    auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    try {
        Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "csv");
        QFAIL("the write was reported as done");
    } catch (const Platform::FsError& e) {
        // A permission failure is reported as number 70 with the system's text for the error.
        QCOMPARE(e.number(), 70);
        QCOMPARE(e.description(), QStringLiteral("Permission denied"));
    }
}

void TstSettingsStore::corruptedStoreReadsDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("binary junk") << QByteArray("\x01\x02\xff\xfe[]]]=\n=\n\\x", 15);
    QTest::newRow("cut in a quoted value") << QByteArray("[Brimwell]\nLastFolder=\"C:\\te");
    QTest::newRow("cut in a header") << QByteArray("[Brimwell]\nLastFolder=a\n[Brimw");
    QTest::newRow("unclosed header") << QByteArray("[Brimwell\nSnapshot=x\n");
    // The length is passed because the literal holds NUL bytes that would otherwise end it at the
    // first one; the section name here is not Brimwell.
    QTest::newRow("NUL bytes") << QByteArray("[Brim\0well]\nExtension\0=doc\n", 27);
    QTest::newRow("bad variant") << QByteArray(
        "[Brimwell]\nLastFolder=@Variant(\\0\\0\\0\\x7f\\0\n");
}

void TstSettingsStore::corruptedStoreReadsDefaults()
{
    QFETCH(QByteArray, content);
    TestDrive drive;
    drive.writeFile(".config/Quillfen.ini", content);
    // No row holds a readable Extension under [Brimwell], so the default comes back.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("txt"));
    // Whatever survives of a damaged file is text; the call never fails.
    Store::GetSetting(drive.userFolders(), kApp, kSection, "LastFolder", "");
    // The results of these reads are not compared; they only have to return.
    Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot", "");

    // Saving over any of the damaged files works, and the new value reads back.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "doc");
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("doc"));
}

// What stands where the store's lock file goes: a lock left without an
// owner is taken over at once, anything else fails the write after a short
// wait; the write never hangs.
void TstSettingsStore::leftLockIsNeverWaitedForLong_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("result");
    // The second column is the child's exact output for that kind of lock path.
    QTest::newRow("folder") << "folder"
                            << "error 75";
    QTest::newRow("dangling link") << "dangling link"
                                   << "error 75";
    QTest::newRow("empty file") << "empty file"
                                << "ok";
    // "garbage" is the name the body below matches to write a non-lock text into the lock file.
    QTest::newRow("file without an owner") << "garbage"
                                           << "ok";
    QTest::newRow("owner gone") << "owner gone"
                                << "ok";
    QTest::newRow("owner running") << "owner running"
                                   << "error 75";
}

void TstSettingsStore::leftLockIsNeverWaitedForLong()
{
    QFETCH(QString, lock);
    QFETCH(QString, result);
    TestDrive drive;
    // The first save makes the file with Extension=txt, so a child save that fails leaves txt
    // behind and one that works shows doc.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "txt");
    // The lock path these cases block: the store file's path with .lock appended.
    const QString lockPath = storePath(drive) + QStringLiteral(".lock");
    // Only the "owner running" row makes a lock object; it is released when the optional goes out
    // of scope at the end of the case.
    std::optional<QLockFile> held;
    if (lock == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(lockPath));
    } else if (lock == QLatin1String("dangling link")) {
        // The link points into the drive's outside folder at a name that does not exist, and the
        // check at the end proves that name is still missing.
        QVERIFY(QFile::link(drive.outside() + QStringLiteral("/nowhere"), lockPath));
    } else if (lock == QLatin1String("empty file")) {
        drive.writeFile(".config/Quillfen.ini.lock", "");
    } else if (lock == QLatin1String("garbage")) {
        drive.writeFile(".config/Quillfen.ini.lock", "not a lock\n");
    } else if (lock == QLatin1String("owner gone")) {
        // A process id above the kernel's limit never runs.
        drive.writeFile(".config/Quillfen.ini.lock",
                        "99999999\nbrimwell\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    } else {
        held.emplace(lockPath);
        // This test process holds the lock and keeps running, so for the child the owner is alive;
        // tryLock(0) takes it without waiting.
        QVERIFY(held->tryLock(0));
    }

    QProcess child;
    child.setProcessEnvironment(drive.processEnvironment());
    // Key and value follow the mode flag, giving argc 4 for main's check.
    child.start(QCoreApplication::applicationFilePath(), {"--save-child", "Extension", "doc"});
    // Twenty seconds bound the wait; a child still running is killed and reaped before the case
    // fails.
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished();
        QFAIL("the write waited for the lock without end");
    }
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), result);
    // A failed save leaves the txt written at the start of the case.
    const bool written = result == QLatin1String("ok");
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", ""),
             written ? QStringLiteral("doc") : QStringLiteral("txt"));
    // After a successful save no lock file is left; after a failure the folder or link that was in
    // the way is still there as it was.
    if (written)
        QVERIFY(!QFileInfo::exists(lockPath));
    else if (lock == QLatin1String("folder"))
        QVERIFY(QFileInfo(lockPath).isDir());
    else if (lock == QLatin1String("dangling link"))
        QVERIFY(QFileInfo(lockPath).isSymLink() &&
                !QFileInfo::exists(drive.outside() + "/nowhere"));
}

void TstSettingsStore::savesKeepTheFile_data()
{
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<QByteArray>("after");  // after Extension=csv, then Snapshot=C:\a;b
    // With no file and with an empty file the two saves produce the same bytes: the header, then
    // each key in the order saved.
    QTest::newRow("file missing") << QByteArray("<missing>")
                                  << QByteArray(
                                         "[Brimwell]\nExtension=csv\nSnapshot=\"C:\\\\a;b\"\n");
    QTest::newRow("empty file") << QByteArray()
                                << QByteArray(
                                       "[Brimwell]\nExtension=csv\nSnapshot=\"C:\\\\a;b\"\n");
    // Comments, spaces around =, trailing "; ..." notes and other sections stay; Extension changes
    // in place, keeping its note, and Snapshot goes right after the last key of the section.
    QTest::newRow("the README's drive map with notes")
        << QByteArray("; my notes\n[Drives]\nS = /srv/share ; the NAS\n\n[Brimwell]\n"
                      "Extension=doc ; asked last\n")
        << QByteArray("; my notes\n[Drives]\nS = /srv/share ; the NAS\n\n[Brimwell]\n"
                      "Extension=csv ; asked last\nSnapshot=\"C:\\\\a;b\"\n");
    // The byte-order mark and CR LF are kept, new lines use CR LF too, and the last line, which
    // had no line break, gets one.
    QTest::newRow("CR LF, byte-order mark, no line break at the end")
        << QByteArray("\xEF\xBB\xBF[Drives]\r\nS=/x;y\r\n[Brimwell]\r\nExtension=doc")
        << QByteArray("\xEF\xBB\xBF[Drives]\r\nS=/x;y\r\n[Brimwell]\r\nExtension=csv\r\n"
                      "Snapshot=\"C:\\\\a;b\"\r\n");
    // The unclosed quote does not swallow the following lines: Extension is still found, and
    // Snapshot goes in before the trailing "# mine" comment line.
    QTest::newRow("open quote before the keys")
        << QByteArray("[Brimwell]\nLastFolder=\"C:\\x\nExtension=doc\n# mine\n")
        << QByteArray("[Brimwell]\nLastFolder=\"C:\\x\nExtension=csv\nSnapshot=\"C:\\\\a;b\"\n"
                      "# mine\n");
}

// What the program writes reaches the disk with every other byte of the file
// as the user left it.
void TstSettingsStore::savesKeepTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestDrive drive;
    if (before != "<missing>")
        drive.writeFile(".config/Quillfen.ini", before);
    // Snapshot is absent in every row before the saves, including the open-quote row.
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot", "none"),
             QStringLiteral("none"));
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "csv");
    // In the file this value is written inside quotes, with its backslash doubled, as each
    // expected row shows.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Snapshot", "C:\\a;b");
    QFile file(storePath(drive));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared byte for byte with the expected row.
    QCOMPARE(file.readAll(), after);
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Extension", "txt"),
             QStringLiteral("csv"));
    QCOMPARE(Store::GetSetting(drive.userFolders(), kApp, kSection, "Snapshot", ""),
             QStringLiteral("C:\\a;b"));
}

// A save puts a new file in place of the old one in one step (its rights
// kept, nothing left beside it), and leaves the file alone when the value is
// already stored.
void TstSettingsStore::savesReplaceTheFileOrNothing()
{
    TestDrive drive;
    const QString path = storePath(drive);
    drive.writeFile(".config/Quillfen.ini", "; mine\n[Brimwell]\nExtension = doc\n");
    // Rights of 0600 are set here so the check after the saves shows they carry over to the
    // replacing file.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // Returns inode 0 when stat fails.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    // The stored value is already doc (written as "Extension = doc"), so the file must not be
    // touched and its inode stays the same.
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "doc");
    QCOMPARE(inode(), first);
    Store::SaveSetting(drive.userFolders(), kApp, kSection, "Extension", "csv");
    // A real change gives a new inode, so the file was replaced by a new one rather than rewritten
    // where it was.
    QVERIFY(inode() != first);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // The mask 07777 keeps only the permission bits and drops the file type bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // Hidden entries are listed too, so any temporary or lock file left beside the store would
    // show.
    QCOMPARE(QDir(drive.host(".config"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Quillfen.ini"});
}

int main(int argc, char** argv)
{
    // The helper modes are picked by exact argc and first argument before any QCoreApplication is
    // made, so a child never runs the test cases.
    if (argc == 4 && qstrcmp(argv[1], "--save-child") == 0)
        return saveChildMain(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--settings-child") == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TstSettingsStore tc;
    // Records this source file's folder for QtTest's test data lookups.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_settings_store.moc"
