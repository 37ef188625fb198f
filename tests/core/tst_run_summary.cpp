/*
 * Checks the texts shown after a run. runSummary and stoppedRunSummary join CR-separated sections
 * of failed folders and unreadable list files, and plainCause turns a failure's
 * Platform::FsFailure into words. Rows from the failures helper carry no FsFailure, so the summary
 * shows their description in parentheses. words() checks that plainCause and the summary's last
 * line agree for each Found kind. The last test restarts a TestDrive after writing a [Drives]
 * setting, so the words for drive C: depend on that setting.
 */
#include "core/plain_cause.h"
#include "core/run_summary.h"
#include "platform/host_paths.h"
#include "support/test_drive.h"

#include <QtTest>

#include <cerrno>

namespace {

// Builds count failures named stem1 to stemN plus suffix, each with the same description and no
// FsFailure; a count of 0 gives an empty vector.
std::vector<Core::RunFailure> failures(int count, const QString& stem, const QString& why,
                                       const QString& suffix = QString())
{
    std::vector<Core::RunFailure> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({stem + QString::number(i) + suffix, why, std::nullopt});
    return out;
}

} // namespace

class TestRunSummary : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void stopped_data();
    void stopped();
    void eachNamedOnce();
    void words_data();
    void words();
    void homeDriveMappedIsNotAHomeFolder();
};

void TestRunSummary::text_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("listFiles");
    QTest::addColumn<QString>("expected");
    // With no failures the text is just Done., with no trailing separators.
    QTest::newRow("nothing failed") << 0 << 0 << "Done.";
    // Sections use a lone CR: an empty line before each header, then one line per name with its
    // description in parentheses.
    QTest::newRow("one folder")
        << 1 << 0 << "Done.\r\r1 folder could not be created:\rC:\\f1 (Path not found)";
    QTest::newRow("one list file")
        << 0 << 1 << "Done.\r\r1 list file could not be read:\rC:\\l1.txt (File not found)";
    // Folders come before list files, and counts above one take the plural noun.
    QTest::newRow("both, plural")
        << 2 << 2
        << "Done.\r\r2 folders could not be created:\rC:\\f1 (Path not found)\rC:\\f2 (Path not "
           "found)\r\r2 list files could not be read:\rC:\\l1.txt (File not found)\rC:\\l2.txt "
           "(File not found)";
    QString ten = "Done.\r\r10 folders could not be created:";
    for (int i = 1; i <= 10; ++i)
        ten += "\rC:\\f" + QString::number(i) + " (Path not found)";
    QTest::newRow("ten shown in full") << 10 << 0 << ten;
    QString twelve = ten;
    twelve.replace("10 folders", "12 folders");
    // Past ten, only the first ten are named and the rest are counted: 12 failures give ten names,
    // then "... and 2 more.".
    QTest::newRow("twelve: ten and the rest counted") << 12 << 0 << twelve + "\r... and 2 more.";
}

void TestRunSummary::text()
{
    QFETCH(int, folders);
    QFETCH(int, listFiles);
    QFETCH(QString, expected);
    QCOMPARE(Core::runSummary(failures(folders, "C:\\f", "Path not found"),
                              failures(listFiles, "C:\\l", "File not found", ".txt")),
             expected);
}

void TestRunSummary::stopped_data()
{
    QTest::addColumn<qint64>("made");
    QTest::addColumn<qint64>("toDo");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("listFiles");
    QTest::addColumn<QString>("expected");
    // Zero of zero still uses the plural "folders".
    QTest::newRow("nothing made") << qint64(0) << qint64(0) << 0 << 0
                                  << "Stopped.\r0 of 0 folders were created.";
    // Both numbers are grouped in thousands with commas: 12345 becomes 12,345.
    QTest::newRow("grouped") << qint64(12345) << qint64(100000) << 0 << 0
                             << "Stopped.\r12,345 of 100,000 folders were created.";
    QTest::newRow("millions") << qint64(999) << qint64(1234567) << 0 << 0
                              << "Stopped.\r999 of 1,234,567 folders were created.";
    // The stopped header takes the place of Done. and the same failure sections follow.
    QTest::newRow("with both sections")
        << qint64(3) << qint64(1000) << 1 << 1
        << "Stopped.\r3 of 1,000 folders were created.\r\r1 folder could not be created:\rC:\\f1 "
           "(Path not found)\r\r1 list file could not be read:\rC:\\l1.txt (File not found)";
}

// A stopped run's box says how far it got in place of "Done.", then the
// same sections.
void TestRunSummary::stopped()
{
    QFETCH(qint64, made);
    QFETCH(qint64, toDo);
    QFETCH(int, folders);
    QFETCH(int, listFiles);
    QFETCH(QString, expected);
    QCOMPARE(Core::stoppedRunSummary(made, toDo, failures(folders, "C:\\f", "Path not found"),
                                     failures(listFiles, "C:\\l", "File not found", ".txt")),
             expected);
}

// The same folder on several lines, or a list file listed twice, is named
// once, where it first failed, and counted once.
void TestRunSummary::eachNamedOnce()
{
    using Platform::Found;
    // The list-file failures carry an FsFailure marked Missing, so their words come from
    // plainCause ("not found") and not from the description.
    const Platform::FsFailure missing{53, Found::Missing, "C:\\l.txt", ENOENT};
    // The expected order is C:\b, C:\a, C:\c: first failure kept, not sorted, and the header
    // counts 3.
    const std::vector<Core::RunFailure> folders{{"C:\\b", "Path not found", std::nullopt},
                                                {"C:\\a", "Path not found", std::nullopt},
                                                {"C:\\b", "Path not found", std::nullopt},
                                                {"C:\\c", "Path not found", std::nullopt},
                                                {"C:\\a", "Path not found", std::nullopt}};
    const std::vector<Core::RunFailure> listFiles{{"C:\\l.txt", "File not found", missing},
                                                  {"C:\\l.txt", "File not found", missing}};
    QCOMPARE(Core::runSummary(folders, listFiles),
             "Done.\r\r3 folders could not be created:\rC:\\b (Path not found)\rC:\\a (Path not "
             "found)\rC:\\c (Path not found)\r\r1 list file could not be read:\rC:\\l.txt (not "
             "found)");
}

// What the file system found, in words. The rows that a real run gives are
// also run for real in tst_creation_run; these cover every kind of cause,
// the share, a full and a read-only drive among them.
void TestRunSummary::words_data()
{
    using Platform::Found;
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("hostErrno");
    QTest::addColumn<bool>("listFile");
    QTest::addColumn<QString>("words");
    // Adds one data row, storing Found as an int because the column is declared int.
    const auto row = [](const char* name, Found found, const QString& path, int hostErrno,
                        bool listFile, const QString& words) {
        QTest::newRow(name) << int(found) << path << hostErrno << listFile << words;
    };
    row("file in the way", Found::FileInTheWay, "C:\\a\\b", ENOTDIR, false,
        "a file is in the way: C:\\a\\b");
    // EEXIST on the folder itself also reads as a file in the way, naming that path.
    row("file where the folder goes", Found::AlreadyExists, "C:\\a", EEXIST, false,
        "a file is in the way: C:\\a");
    row("unmapped drive", Found::DriveNotMapped, "S:\\", 0, false, "drive S: is not mapped");
    // A mapped drive whose folder is gone reads the same as an unmapped drive.
    row("mapped drive's folder gone", Found::DriveFolderMissing, "S:\\", ENOENT, false,
        "drive S: is not mapped");
    row("home folder gone", Found::NoHomeFolder, "C:\\", ENOENT, false,
        "drive C: has no home folder");
    row("name not allowed", Found::NameNotAllowed, "C:\\d\\a*b", 0, false, "name not allowed: a*b");
    // Only the last path component is named; "#:" has no separator, so the whole path is named.
    row("name not allowed, no drive", Found::NameNotAllowed, "#:", 0, false,
        "name not allowed: #:");
    row("name too long", Found::NameTooLong, "C:\\x", ENAMETOOLONG, false, "name too long");
    row("path too long", Found::PathTooLong, "C:\\x", ENAMETOOLONG, false, "path too long");
    row("permission", Found::PermissionDenied, "C:\\ro", EACCES, false,
        "permission denied: C:\\ro");
    row("no space", Found::NoSpace, "C:\\full\\x", ENOSPC, false, "no space left on the drive");
    // EDQUOT gives the same words as ENOSPC.
    row("quota", Found::NoSpace, "C:\\full\\x", EDQUOT, false, "no space left on the drive");
    row("read-only", Found::ReadOnly, "C:\\ro\\x", EROFS, false, "the drive is read-only");
    // Each of these four errno values on a share gives the same words; the errno number goes into
    // the row name so each row's tag is distinct.
    for (const int err : {ENOTCONN, EIO, ETIMEDOUT, EHOSTDOWN}) {
        QTest::newRow(qPrintable("share: " + QString::number(err)))
            << int(Found::ShareNotAnswering) << "S:\\x" << err << false
            << "the share does not answer";
    }
    // For Other and Missing, the words are qt_error_string of the host errno, so they follow the
    // system's own text.
    row("anything else: the system's words", Found::Other, "C:\\loop\\x", ELOOP, false,
        qt_error_string(ELOOP));
    row("missing folder: the system's words", Found::Missing, "C:\\x", ENOENT, false,
        qt_error_string(ENOENT));
    // With errno 0 there are no system words, so the failure's description is used; only this row
    // is given "Device unavailable" as its description.
    row("no host error: the report's words", Found::NetworkPath, "\\\\s\\x", 0, false,
        "Device unavailable");

    // For a list file the path is left out. Missing and FileInTheWay both read as "not found",
    // whereas a folder's permission error names its path.
    row("list file: missing", Found::Missing, "C:\\l.txt", ENOENT, true, "not found");
    row("list file: file in the way", Found::FileInTheWay, "C:\\f\\l.txt", ENOTDIR, true,
        "not found");
    row("list file: a folder", Found::IsAFolder, "C:\\l.txt", 0, true, "is a folder");
    row("list file: a pipe", Found::NotARegularFile, "C:\\l.txt", 0, true, "is not a regular file");
    row("list file: permission", Found::PermissionDenied, "C:\\l.txt", EACCES, true,
        "permission denied");
    row("list file: unmapped drive", Found::DriveNotMapped, "Q:\\", 0, true,
        "drive Q: is not mapped");
    row("list file: share", Found::ShareNotAnswering, "S:\\l.txt", EIO, true,
        "the share does not answer");
    row("list file: anything else", Found::Other, "C:\\l.txt", ELOOP, true, qt_error_string(ELOOP));
}

void TestRunSummary::words()
{
    QFETCH(int, found);
    QFETCH(QString, path);
    QFETCH(int, hostErrno);
    QFETCH(bool, listFile);
    QFETCH(QString, words);
    // The description is never the words wanted, so a fall-back to it shows.
    const QString description = QTest::currentDataTag() == QLatin1String("no host error: the "
                                                                         "report's words")
                                    ? "Device unavailable"
                                    : "Path/File access error";
    const Core::RunFailure failure{
        "C:\\what", description, Platform::FsFailure{75, Platform::Found(found), path, hostErrno}};
    QCOMPARE(
        Core::plainCause(failure, listFile ? Core::FailedItem::ListFile : Core::FailedItem::Folder),
        words);
    // The summary says the same.
    const std::vector<Core::RunFailure> one{failure};
    // An empty braced list passes the other section as empty, so the failure's section ends the
    // summary.
    const QString summary = listFile ? Core::runSummary({}, one) : Core::runSummary(one, {});
    // The failure's line ends the summary, with its words in parentheses after the name.
    QVERIFY2(summary.endsWith("\rC:\\what (" + words + ")"), qPrintable(summary));
}

// C: is the home folder only where [Drives] does not map it.
void TestRunSummary::homeDriveMappedIsNotAHomeFolder()
{
    TestDrive drive;
    QVERIFY(drive.isValid());
    // What a path on C: meets when the drive's folder is not there.
    const auto driveCMissing = [&] {
        // A lambda, so missingDrive is called anew each time and sees the environment as it stands
        // after the restart.
        return Core::RunFailure{
            "C:\\x", "Path not found",
            Platform::FsFailure{76, Platform::missingDrive(drive.environment(), u'C'), "C:\\", 0}};
    };
    QCOMPARE(Core::plainCause(driveCMissing(), Core::FailedItem::Folder),
             QStringLiteral("drive C: has no home folder"));
    // Maps C to the drive's outside folder in the settings file; the restart makes the environment
    // pick that up, as the next check confirms.
    drive.writeFile(".config/Quillfen.ini", "[Drives]\nC=" + drive.outside().toUtf8() + "\n");
    drive.restart();
    QVERIFY(drive.environment().drives().mappedFolder(u'C'));
    // Once C is mapped, the same failure reads as an unmapped drive, not as a missing home folder.
    QCOMPARE(Core::plainCause(driveCMissing(), Core::FailedItem::Folder),
             QStringLiteral("drive C: is not mapped"));
}

QTEST_GUILESS_MAIN(TestRunSummary)
#include "tst_run_summary.moc"
