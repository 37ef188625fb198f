/*
 * Tests the ways files reach the input list: the file dialog, the "Add All" folder walk and
 * drag-and-drop. Each test runs against a TestDrive, whose "C:\" paths map to host files reached
 * through drive.host, and a ScriptedWindowServices, which hands out queued answers (fileResults,
 * inputs, folders) and records every call it receives. A test queues its answers, calls one
 * InputList entry point, then compares the list's entries, the recorded calls and message texts,
 * and the settings written to the store. Busy callbacks and onProcessEvents hooks let tests watch
 * or disturb the walk each time it yields. The concurrency test repeats a whole walk at several
 * widths and requires identical results.
 */
#include "concurrency/ordered_calls.h"
#include "core/error_trap.h"
#include "inputlist/add_folder.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "platform/environment.h"
#include "store/settings_store.h"
#include "support/list_entries.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Platform::ScriptedWindowServices;
using Call = ScriptedWindowServices::Call;

namespace {
// Exact text the Add All input box must show, compared verbatim in addAllCancelAtPrompt, including
// the \r\r pairs.
const QString kPrompt = "Enter file extension to load:\r\r(* for all files, txt for all txt "
                        "files, doc for all doc files, etc.)";

// Reads one key stored for the drive's user, returning "<absent>" when the key was never written,
// so a test can tell an unsaved choice from a saved empty one.
QString setting(const TestDrive& drive, const QString& key)
{
    return Store::GetSetting(drive.environment().user(), "Quillfen", "Brimwell", key, "<absent>");
}

// C:\f holds a.txt, b.doc, ~report.txt, .hidden.txt and sub\c.txt; C:\names
// holds a txt file in each of its folders, named in several scripts.
void makeTree(const TestDrive& drive)
{
    // The last name holds a "?" and is the one folder the walk is expected to leave out; the other
    // four must all be entered.
    for (const char* folder :
         {"\u041F\u0430\u043F\u043A\u0430", "\u6F22\u5B57", "\U0001F600", "\uFEFFbom", "q?"})
        // One UTF-8 string: fromUtf8 would drop a BOM at the start of a piece.
        drive.writeFile(QString::fromUtf8("names/" + QByteArray(folder) + "/a.txt"), "C:\\n\r\n");
    // Of the files written into f, the "every file" row expects only a.txt, b.doc and sub\c.txt,
    // so ~report.txt and .hidden.txt are never added by the walk.
    drive.writeFile("f/a.txt", "C:\\a\r\n");
    drive.writeFile("f/b.doc", "C:\\b\r\n");
    drive.writeFile("f/~report.txt", "C:\\r\r\n");
    drive.writeFile("f/.hidden.txt", "C:\\h\r\n");
    drive.writeFile("f/sub/c.txt", "C:\\c\r\n");
}
} // namespace

// Each private slot runs as one QtTest case; a slot ending in _data supplies the rows that the
// slot of the same name runs once per row.
class TstAdding : public QObject {
    Q_OBJECT

private slots:
    void dialogSettings();
    void dialogResults_data();
    void dialogResults();
    void tooManyFiles();
    void addAll_data();
    void addAll();
    void addAllCancelAtPrompt();
    void addAllCancelAtBrowser();
    void addAllRemembersChoices();
    void addAllBusyDuringWalk();
    void addAllReadOnlyHiddenFileIsAdded();
    void addAllReportsRunningOutOfMemory();
    void filesChangedDuringWalk_data();
    void filesChangedDuringWalk();
    void longFoldersGiveNoFiles_data();
    void longFoldersGiveNoFiles();
    void concurrentWalkMatchesOneAtATime_data();
    void concurrentWalkMatchesOneAtATime();
    void dragOver_data();
    void dragOver();
    void drop();
};

// No file result is queued, so the scripted dialog answers as cancelled; the test checks how the
// dialog was asked for and that nothing followed.
void TstAdding::dialogSettings()
{
    TestDrive drive;
    ScriptedWindowServices s;
    InputList::Model list;
    InputList::addFilesByDialog(drive.environment(), list, s, nullptr, ReportAt::kAddFiles);
    const auto dialogs = s.callsOf(Call::Kind::FileDialog);
    QCOMPARE(dialogs.size(), size_t(1));
    QCOMPARE(dialogs[0].fileDialog.title,
             QString("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(dialogs[0].fileDialog.filter, QString("All Files (*.*)|*.*|"));
    QVERIFY(dialogs[0].fileDialog.multiSelect);
    // Cancelled: nothing added, nothing shown.
    QCOMPARE(list.count(), 0);
    // One recorded call in total means no message box followed the cancelled dialog.
    QCOMPARE(s.calls.size(), size_t(1));
}

// The drive holds C:\a.txt, C:\b.txt, C:\test\list.txt; "gone" files do not exist.
void TstAdding::dialogResults_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("notices");
    // A multi-select result is the folder, then each file name after a NUL: "C:\" NUL "a.txt" NUL
    // "b.txt" yields C:\a.txt and C:\b.txt.
    const QChar nul(0);
    const QString tail = "\r\rwas not added because it has bad characters in the filename.";
    QTest::newRow("single") << "C:\\test\\list.txt" << QStringList{"C:\\test\\list.txt"}
                            << QStringList{};
    // The doubled backslash survives into the list, so a single result is added as given, without
    // tidying.
    QTest::newRow("single kept uncleaned")
        << "C:\\test\\\\list.txt" << QStringList{"C:\\test\\\\list.txt"} << QStringList{};
    QTest::newRow("two in the drive root")
        << QString("C:\\") + nul + "a.txt" + nul + "b.txt" << QStringList{"C:\\a.txt", "C:\\b.txt"}
        << QStringList{};
    // Names are added in the order the dialog gave them, not sorted.
    QTest::newRow("dialog order kept") << QString("C:\\") + nul + "b.txt" + nul + "a.txt"
                                       << QStringList{"C:\\b.txt", "C:\\a.txt"} << QStringList{};
    // An unreadable name gets its own notice and is skipped, while the names on either side of it
    // are still added.
    QTest::newRow("second of three unreadable")
        << QString("C:\\") + nul + "a.txt" + nul + "gone.txt" + nul + "b.txt"
        << QStringList{"C:\\a.txt", "C:\\b.txt"} << QStringList{"C:\\gone.txt" + tail};
    QTest::newRow("single unreadable")
        << "C:\\gone.txt" << QStringList{} << QStringList{"C:\\gone.txt" + tail};
}

void TstAdding::dialogResults()
{
    QFETCH(QString, result);
    QFETCH(QStringList, added);
    QFETCH(QStringList, notices);
    TestDrive drive;
    drive.writeFile("a.txt", "C:\\a");
    drive.writeFile("b.txt", "C:\\b");
    drive.writeFile("test/list.txt", "C:\\l");
    ScriptedWindowServices s;
    // Setting the second field to true, as tooManyFiles does, makes the dialog report that too
    // many files were chosen.
    s.fileResults.push_back({result, false});
    InputList::Model list;
    // The entry is added a second time, so adding does not remove duplicates.
    list.append("C:\\a.txt"); // already listed: added once more
    InputList::addFilesByDialog(drive.environment(), list, s, nullptr, ReportAt::kAddFiles);
    QCOMPARE(listEntries(list), QStringList{"C:\\a.txt"} + added);
    QCOMPARE(s.messageTexts(), notices);
    // Every notice box is shown with an empty title.
    for (const auto& box : s.callsOf(Call::Kind::MessageBox))
        QCOMPARE(box.title, QString());
}

void TstAdding::tooManyFiles()
{
    TestDrive drive;
    ScriptedWindowServices s;
    s.fileResults.push_back({QString(), true});
    InputList::Model list;
    InputList::addFilesByDialog(drive.environment(), list, s, nullptr, ReportAt::kAddFiles);
    QCOMPARE(list.count(), 0);
    // Nothing is added and the only message points the user to "Add All".
    QCOMPARE(s.messageTexts(), QStringList{"You've selected too many files to add.\r\rPlease try "
                                           "adding via the \"Add All\" button."});
}

void TstAdding::addAll_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("every file") << "*"
                                << "C:\\f"
                                << QStringList{"C:\\f\\a.txt", "C:\\f\\b.doc", "C:\\f\\sub\\c.txt"};
    QTest::newRow("txt") << "txt"
                         << "C:\\f" << QStringList{"C:\\f\\a.txt", "C:\\f\\sub\\c.txt"};
    // Matching ignores case: "TXT" finds the same files as "txt".
    QTest::newRow("upper-case extension")
        << "TXT"
        << "C:\\f" << QStringList{"C:\\f\\a.txt", "C:\\f\\sub\\c.txt"};
    // The typed text is used as it stands, so ".txt" matches no file.
    QTest::newRow("leading dot finds nothing") << ".txt"
                                               << "C:\\f" << QStringList{};
    QTest::newRow("no match") << "pdf"
                              << "C:\\f" << QStringList{};
    // From the drive root the walk covers every folder; only C:\f\b.doc is a doc file, since
    // C:\names holds only txt files.
    QTest::newRow("drive root, single backslashes") << "doc"
                                                    << "C:\\" << QStringList{"C:\\f\\b.doc"};
    // A missing folder gives an empty list and, checked in addAll, no message.
    QTest::newRow("missing folder") << "txt"
                                    << "C:\\nope" << QStringList{};
    // Only the "?" in a name keeps its folder out.
    QTest::newRow("folders named in any script")
        << "txt"
        << "C:\\names"
        << QStringList{"C:\\names\\\u041F\u0430\u043F\u043A\u0430\\a.txt",
                       "C:\\names\\\u6F22\u5B57\\a.txt", "C:\\names\\\U0001F600\\a.txt",
                       "C:\\names\\\uFEFFbom\\a.txt"};
}

void TstAdding::addAll()
{
    QFETCH(QString, extension);
    QFETCH(QString, folder);
    QFETCH(QStringList, added);
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s;
    // Exactly one answer each for the extension box and the folder browser.
    s.inputs.push_back(extension);
    s.folders.push_back(folder);
    InputList::Model list;
    QList<bool> busy;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [&](bool b) { busy << b; }, ReportAt::kAddAll);
    QCOMPARE(listEntries(list), added);
    // The busy callback goes true before the walk and false after it, once each.
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(s.messageTexts(), QStringList{});
    // Both choices are saved exactly as given, so the next click can offer them again.
    QCOMPARE(setting(drive, "Extension"), extension);
    QCOMPARE(setting(drive, "LastFolder"), folder);
}

void TstAdding::addAllCancelAtPrompt()
{
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s; // the input box answers "" (Cancel)
    InputList::Model list;
    bool busyTouched = false;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [&](bool) { busyTouched = true; }, ReportAt::kAddAll);
    // Cancelling the first box ends the command: the browser is never shown.
    QCOMPARE(s.calls.size(), size_t(1));
    QCOMPARE(s.calls[0].kind, Call::Kind::InputBox);
    QCOMPARE(s.calls[0].text, kPrompt);
    // With no saved Extension the box proposes "txt".
    QCOMPARE(s.calls[0].proposed, QString("txt"));
    // The extension is saved only when the user answers the box.
    QCOMPARE(setting(drive, "Extension"), QString("<absent>"));
    QVERIFY(!busyTouched);
    QCOMPARE(list.count(), 0);
}

void TstAdding::addAllCancelAtBrowser()
{
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s;
    s.inputs.push_back("doc"); // the browser answers "" (Cancel)
    InputList::Model list;
    bool busyTouched = false;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [&](bool) { busyTouched = true; }, ReportAt::kAddAll);
    const auto browsers = s.callsOf(Call::Kind::BrowseForFolder);
    QCOMPARE(browsers.size(), size_t(1));
    QCOMPARE(browsers[0].text, QString("Please select folder:"));
    // The browser proposes an empty start folder because no LastFolder has been saved yet.
    QCOMPARE(browsers[0].proposed, QString(""));
    // The extension is saved before the browser opens, so it is kept even when the browser is
    // cancelled.
    QCOMPARE(setting(drive, "Extension"), QString("doc"));
    QCOMPARE(setting(drive, "LastFolder"), QString("<absent>"));
    QVERIFY(!busyTouched);
    QCOMPARE(list.count(), 0);
}

void TstAdding::addAllRemembersChoices()
{
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s;
    // First click answers " .doc " and picks C:\f; the second click cancels its box by answering
    // "".
    s.inputs = {" .doc ", ""};
    s.folders = {"C:\\f"};
    InputList::Model list;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [](bool) {}, ReportAt::kAddAll);
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [](bool) {}, ReportAt::kAddAll);
    const auto boxes = s.callsOf(Call::Kind::InputBox);
    QCOMPARE(boxes.size(), size_t(2));
    // The second box proposes the first answer untouched, spaces and dot included, so the raw
    // typed text is what gets saved.
    QCOMPARE(boxes[1].proposed, QString(" .doc "));
    // A second click starts the browser at the last folder.
    s.inputs = {"txt"};
    // The browser cancels here; only its proposed start folder matters.
    s.folders = {""};
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [](bool) {}, ReportAt::kAddAll);
    QCOMPARE(s.callsOf(Call::Kind::BrowseForFolder).back().proposed, QString("C:\\f"));
}

void TstAdding::addAllBusyDuringWalk()
{
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s;
    s.inputs.push_back("txt");
    s.folders.push_back("C:\\f");
    InputList::Model list;
    bool busy = false;
    int eventsWhileBusy = 0;
    // Counts only the yields that happen while busy is true.
    s.onProcessEvents = [&] { eventsWhileBusy += busy ? 1 : 0; };
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [&](bool b) { busy = b; }, ReportAt::kAddAll);
    QVERIFY(eventsWhileBusy > 0);
    // Every yield of the walk happens between busy going true and going false, and there is at
    // least one.
    QCOMPARE(eventsWhileBusy, s.processEventsCount);
    QVERIFY(!busy);
}

void TstAdding::addAllReadOnlyHiddenFileIsAdded()
{
    // Root can write any file whatever its mode bits, so the file could not appear read-only.
    if (::geteuid() == 0)
        QSKIP("root may write every file, so no file reads as read-only");
    TestDrive drive;
    drive.writeFile("r/.ro.txt", "C:\\x");
    // Owner read only, no write bit, makes the file read-only; unlike .hidden.txt in C:\f, this
    // dot-named file must still be added.
    QFile::setPermissions(drive.host("r/.ro.txt"), QFile::ReadOwner);
    ScriptedWindowServices s;
    s.inputs.push_back("txt");
    s.folders.push_back("C:\\r");
    InputList::Model list;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [](bool) {}, ReportAt::kAddAll);
    QCOMPARE(listEntries(list), QStringList{"C:\\r\\.ro.txt"});
}

void TstAdding::addAllReportsRunningOutOfMemory()
{
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s;
    s.inputs.push_back("txt");
    s.folders.push_back("C:\\f");
    // The walk yields once for C:\f, then for each sub-folder name it lists
    // there: memory runs out in the middle of that listing.
    s.onProcessEvents = [&] {
        // Per the comment above, the second yield falls inside the listing of C:\f's sub-folder
        // names.
        if (s.processEventsCount == 2)
            throw std::bad_alloc();
    };
    InputList::Model list;
    QList<bool> busy;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [&](bool b) { busy << b; }, ReportAt::kAddAll);
    // The error trap turns the exception into exactly one message box instead of letting it
    // escape.
    const QStringList boxes = s.messageTexts();
    QCOMPARE(boxes.size(), 1);
    // Only the start of the text is compared; QVERIFY2 prints the whole text if it differs.
    QVERIFY2(
        boxes[0].startsWith("Out of memory\r\nin Brimwell2021/08/31.Form1.PushButton3_Click at "
                            "line 114\r\r"),
        qPrintable(boxes[0]));
    // busy still returns to false after the walk fails.
    QCOMPARE(busy, (QList<bool>{true, false}));
}

// A window event in the middle of the walk changes C:\f after the walk has
// passed it: the files added are those there once the walk is over.
void TstAdding::filesChangedDuringWalk_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QStringList>("added");
    // a.txt is gone before C:\f is listed, so only the sub-folder's file remains.
    QTest::newRow("file removed") << "f/a.txt"
                                  << "" << QStringList{"C:\\f\\sub\\c.txt"};
    // .hidden.txt was never going to be added, so removing it changes nothing.
    QTest::newRow("hidden file removed") << "f/.hidden.txt"
                                         << "" << QStringList{"C:\\f\\a.txt", "C:\\f\\sub\\c.txt"};
    // The new n.txt appears in its place between a.txt and the sub-folder's file.
    QTest::newRow("file created") << ""
                                  << "f/n.txt"
                                  << QStringList{"C:\\f\\a.txt", "C:\\f\\n.txt",
                                                 "C:\\f\\sub\\c.txt"};
}

void TstAdding::filesChangedDuringWalk()
{
    QFETCH(QString, removed);
    QFETCH(QString, created);
    QFETCH(QStringList, added);
    TestDrive drive;
    makeTree(drive);
    ScriptedWindowServices s;
    s.inputs.push_back("txt");
    s.folders.push_back("C:\\f");
    // The first event comes before C:\f is listed, the second after.
    s.onProcessEvents = [&] {
        // Only the second yield changes the drive.
        if (s.processEventsCount != 2)
            return;
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(drive.host(removed)));
        if (!created.isEmpty())
            drive.writeFile(created, "x");
    };
    InputList::Model list;
    InputList::addAllInFolder(
        drive.context(), list, s, nullptr, [](bool) {}, ReportAt::kAddAll);
    QCOMPARE(listEntries(list), added);
    QCOMPARE(s.messageTexts(), QStringList{});
}

// C:\f holds a folder whose path with its backslash is 259 characters and one
// of 260; the walk keeps the second without listing it, and adds none of its
// files, whether through "Add All" or a drop.
void TstAdding::longFoldersGiveNoFiles_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("add all") << false;
    QTest::newRow("drop") << true;
}

void TstAdding::longFoldersGiveNoFiles()
{
    QFETCH(bool, dropped);
    TestDrive drive;
    const QString shorter(253, u's'); // "C:\f\" + 253 + "\" = 259
    // One more character than shorter makes the folder path 260 characters with its backslash.
    const QString longer(254, u'l');
    drive.writeFile("f/" + shorter + "/a.txt", "x");
    drive.writeFile("f/" + longer + "/b.txt", "x");
    ScriptedWindowServices s;
    InputList::Model list;
    if (dropped) {
        // A drop gives no prompts, so no answers are queued.
        InputList::addDropped(drive.context(), {"C:\\f"}, list, s);
    } else {
        s.inputs.push_back("txt");
        s.folders.push_back("C:\\f");
        InputList::addAllInFolder(
            drive.context(), list, s, nullptr, [](bool) {}, ReportAt::kAddAll);
    }
    // Only the file under the shorter folder is added.
    QCOMPARE(listEntries(list), QStringList{"C:\\f\\" + shorter + "\\a.txt"});
    QCOMPARE(s.messageTexts(), QStringList{});
}

// Trees given as one instruction a line: "d path" a folder, "f path" a file,
// "l target path" a link, "p path" a pipe, "m octal path" a mode.
void TstAdding::concurrentWalkMatchesOneAtATime_data()
{
    QTest::addColumn<QStringList>("tree");
    QStringList wide;
    // 6 A folders by 6 b folders by 4 C folders give 144 leaf folders of three files each, 432
    // files, plus 36 b<n>.txt files one level up: 468 files in all.
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            for (int c = 0; c < 4; ++c) {
                const QString dir = QStringLiteral("t/A%1/b%2/C%3").arg(a).arg(b).arg(c);
                wide << "f " + dir + "/x" + QString::number(c) + ".txt"
                     << "f " + dir + "/Y.TXT"
                     << "f " + dir + "/z.doc";
            }
            wide << "f t/A" + QString::number(a) + "/b" + QString::number(b) + ".txt";
        }
    }
    QTest::newRow("wide and deep") << wide;
    // Links to the folder itself, two to a sibling folder, to a file, to nothing, and to a folder
    // outside t.
    QTest::newRow("links") << QStringList{
        "f t/w/a/in.txt",     "l . t/w/a/self", "l ../a t/w/b",
        "l ../a t/w/c",       "f t/w/file.txt", "l file.txt t/w/link.txt",
        "l nowhere t/w/dead", "f out/o.txt",    "l ../../out t/w/out"};
    // Names starting with "~" or ".", one with a control character, a 258-character folder name, a
    // non-ASCII name, a pipe named like a txt file and a deep chain of folders.
    QTest::newRow("odd names") << QStringList{"f t/~skip.txt",
                                              "f t/.hidden.txt",
                                              "f t/.d/in.txt",
                                              "f t/bad\x01name/in.txt",
                                              "f t/" + QString(258, u'l') + "/in.txt",
                                              "f t/caf\u00e9/in.txt",
                                              "p t/pipe.txt",
                                              "f t/e/f/g/h/i/deep.txt"};
    // Mode 000 bars everything; 600 allows listing names but not entering the folder.
    QTest::newRow("folders without rights")
        << QStringList{"f t/open/a.txt", "f t/shut/b.txt", "m 000 t/shut",
                       "f t/read/c.txt", "m 600 t/read",   "f t/after/d.txt"};
}

void TstAdding::concurrentWalkMatchesOneAtATime()
{
    QFETCH(QStringList, tree);
    TestDrive drive;
    QStringList modes;
    for (const QString& line : tree) {
        const QStringList parts = line.split(u' ');
        // The last word of every line is the path the line creates or changes, turned into host
        // bytes.
        const QByteArray last = QFile::encodeName(drive.host(parts.last()));
        if (parts[0] == "f") {
            drive.writeFile(parts[1], "C:\\x\r\n");
        } else if (parts[0] == "d") {
            drive.makeFolder(parts[1]);
        } else if (parts[0] == "l") {
            // A link's parent folder has to exist before symlink can create it.
            QDir().mkpath(QFileInfo(QString::fromLocal8Bit(last)).path());
            // The target is stored as written, so "../a" resolves from the link's own folder.
            QVERIFY(::symlink(QFile::encodeName(parts[1]).constData(), last.constData()) == 0);
        } else if (parts[0] == "p") {
            QVERIFY(::mkfifo(last.constData(), 0644) == 0);
        } else {
            // Mode lines wait until every file exists, since a folder set to 000 first could not
            // then be filled.
            modes << line;
        }
    }
    for (const QString& line : modes) {
        const QStringList parts = line.split(u' ');
        QVERIFY(::chmod(QFile::encodeName(drive.host(parts[2])).constData(),
                        mode_t(parts[1].toUInt(nullptr, 8))) == 0);
    }
    // Restores 0755 when the test ends, even if a QVERIFY returns early, so the closed folders can
    // be entered and removed again.
    auto restore = qScopeGuard([&] {
        for (const QString& line : modes)
            ::chmod(QFile::encodeName(drive.host(line.split(u' ')[2])).constData(), 0755);
    });

    struct Outcome {
        QStringList walked, added, dropped, messages;
    };
    // Runs three operations on the same tree at one width: the sub-folder walk from C:\t\, Add All
    // with "txt", and a drop of C:\t, then collects every message shown.
    const auto runAll = [&drive](int width) {
        Concurrency::CallPolicy policy;
        policy.width = width;
        // A zero slow-call limit makes every call count as slow, so the width is really used even
        // on a fast local disk.
        policy.slowCall = std::chrono::nanoseconds(0); // threads even on a local disk
        const Core::RunContext context = drive.context(policy);
        Outcome o;
        ScriptedWindowServices s;
        o.walked = QStringList{"C:\\t\\"};
        AddFolder::GetSubDirectories2016(context, o.walked, true, s);
        InputList::Model added;
        // addFolderTree reports through this trap, so anything it catches ends up among the
        // collected messages.
        Core::ErrorTrap trap(s, ReportAt::kAddAll);
        InputList::addFolderTree(context, "C:\\t", "txt", added, s, trap, [](bool) {});
        o.added = listEntries(added);
        InputList::Model dropped;
        InputList::addDropped(context, {"C:\\t"}, dropped, s);
        o.dropped = listEntries(dropped);
        o.messages = s.messageTexts();
        return o;
    };
    const Outcome one = runAll(1);
    // Width 1 is the reference; a non-empty result keeps the comparison from passing on two empty
    // lists.
    QVERIFY(!one.added.isEmpty());
    for (int width : {2, 16, 64}) {
        const Outcome many = runAll(width);
        // Each wider run must match width 1 exactly, order included.
        QCOMPARE(many.walked, one.walked);
        QCOMPARE(many.added, one.added);
        QCOMPARE(many.dropped, one.dropped);
        QCOMPARE(many.messages, one.messages);
    }
}

void TstAdding::dragOver_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Only a local file URL is accepted; other URL schemes and plain text naming a path are
    // refused.
    QTest::newRow("local file") << QList<QUrl>{QUrl::fromLocalFile("/tmp/x.txt")} << "" << true;
    QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.org/a.txt")} << "" << false;
    QTest::newRow("trash") << QList<QUrl>{QUrl("trash:/a.txt")} << "" << false;
    QTest::newRow("text only") << QList<QUrl>{} << "C:\\a.txt" << false;
}

void TstAdding::dragOver()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    TestDrive drive;
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    QCOMPARE(InputList::carriesFiles(drive.environment(), &data), accepted);
}

void TstAdding::drop()
{
    TestDrive drive;
    drive.writeFile("d/a.txt", "x");
    drive.writeFile("d/~temp.txt", "x");
    drive.writeFile("d/.hid", "x");
    drive.writeFile("d/sub/b.txt", "x");
    drive.writeFile("e/z.txt", "x");
    drive.writeFile("loose/~one.txt", "x");
    drive.writeFile("loose/.two", "x");
    drive.makeFolder("empty/deeper");
    QMimeData data;
    // Order of the drop: a loose "~" file, a web URL, folder d, a missing file, a loose dot file,
    // a folder holding only an empty folder, and folder e.
    data.setUrls({QUrl::fromLocalFile(drive.host("loose/~one.txt")),
                  QUrl("https://example.org/x.txt"), QUrl::fromLocalFile(drive.host("d")),
                  QUrl::fromLocalFile(drive.host("gone.txt")),
                  QUrl::fromLocalFile(drive.host("loose/.two")),
                  QUrl::fromLocalFile(drive.host("empty")), QUrl::fromLocalFile(drive.host("e"))});
    ScriptedWindowServices s;
    InputList::Model list;
    // Already listed, yet the drop adds it again.
    list.append("C:\\d\\a.txt");
    InputList::addDropped(drive.context(), InputList::droppedPaths(drive.environment(), &data),
                          list, s);
    // Loose files are added whatever their names; folders add only files whose names do not start
    // with "~" or "."; the web URL, the missing file and the empty folders add nothing, and the
    // drop order is kept.
    QCOMPARE(listEntries(list),
             (QStringList{"C:\\d\\a.txt", "C:\\loose\\~one.txt", "C:\\d\\a.txt",
                          "C:\\d\\sub\\b.txt", "C:\\loose\\.two", "C:\\e\\z.txt"}));
    // Nothing dropped here raises a message, the missing file included.
    QCOMPARE(s.messageTexts(), QStringList{});
}

// QTEST_MAIN supplies main() to run every slot of TstAdding.
QTEST_MAIN(TstAdding)
#include "tst_adding.moc"
