/*
 * Tests the sample-file step. Shell::ScrambleText and UnscrambleText shift each character's
 * code-page number by the key's, and must wrap, keep the length and round-trip exactly.
 * RecordSamplePaths joins the .txt files in the program folder's Samples subfolder with '|',
 * scrambles the result with the key "marigold" and stores it as the user's "Snapshot" setting;
 * runFirstRunSampleStep records only while that value is empty. LoadSampleFiles asks its question
 * on every call, then adds each recorded path that still exists and is not already in the list,
 * and records again when no recorded path exists.
 */
#include "core/code_page.h"
#include "inputlist/input_list.h"
#include "platform/environment.h"
#include "shell/sample_files.h"
#include "store/settings_store.h"
#include "support/list_entries.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QFile>
#include <QtTest>

using Platform::ScriptedWindowServices;
using Platform::WindowServices;

namespace {
// The exact text LoadSampleFiles asks on every call, whether or not anything is added.
const QString kQuestion =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// Reads Snapshot under Quillfen/Brimwell for the drive's user; "<absent>" keeps a missing value
// apart from an empty one.
QString snapshot(const TestDrive& drive)
{
    return Store::GetSetting(drive.environment().user(), "Quillfen", "Brimwell", "Snapshot",
                             "<absent>");
}

} // namespace

class TstSampleFiles : public QObject {
    Q_OBJECT

private slots:
    void wrapArithmetic();
    void roundTrip_data();
    void roundTrip();
    void recordsPlainForm();
    void firstRunStepRunsWhileEmpty();
    void loadAddsEachSampleOnce();
    void loadRules();
    void answerYesOpensSamplesFolder();
    void garbageOrMissingSnapshot_data();
    void garbageOrMissingSnapshot();
    void recordsAgainWhenNoRecordedPathExists_data();
    void recordsAgainWhenNoRecordedPathExists();
};

// The wrap subtracts 255, as the 300 to 45 case shows, and unscrambling with the same key restores
// code 200.
void TstSampleFiles::wrapArithmetic()
{
    ScriptedWindowServices s;
    const QString text(QChar(200)); // code 200 in the code page
    const QString key("d");         // code 100
    const QString scrambled = Shell::ScrambleText(text, key, s);
    QCOMPARE(scrambled, QString("-")); // 300 less 255 = 45
    QCOMPARE(Shell::UnscrambleText(scrambled, key, s), text);
    // The key "marigold" on "Aa": 65+109=174, 97+97=194.
    QCOMPARE(Shell::ScrambleText("Aa", "marigold", s),
             QString() + Core::CodePage::toUnicode(174) + Core::CodePage::toUnicode(194));
    // Events are let through once per character.
    QCOMPARE(s.processEventsCount, 1 + 1 + 2);
}

void TstSampleFiles::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QString every;
    // Starts at 1, so every nonzero code passes through the shift and its wrap.
    for (int c = 1; c < 256; ++c)
        every += Core::CodePage::toUnicode(uchar(c));
    QTest::newRow("longer than the key") << "C:\\Program Files\\Brimwell\\Samples\\a.txt|C:\\b.txt";
    QTest::newRow("every code 1..255") << every;
    QTest::newRow("empty") << "";
    // Characters outside the code page must still come back unchanged.
    QTest::newRow("outside the code page") << QString::fromUtf8("C:\\Пользователь\\日本\\a.txt");
}

void TstSampleFiles::roundTrip()
{
    QFETCH(QString, text);
    ScriptedWindowServices s;
    const QString scrambled = Shell::ScrambleText(text, "marigold", s);
    // A scrambled text never changes length and never holds a code 0 character.
    QCOMPARE(scrambled.size(), text.size());
    for (QChar c : scrambled)
        QVERIFY(c.unicode() != 0);
    QCOMPARE(Shell::UnscrambleText(scrambled, "marigold", s), text);
}

void TstSampleFiles::recordsPlainForm()
{
    TestDrive drive;
    // b.txt is written before a.txt, yet the record lists a first; the "sub" folder is not
    // recorded.
    drive.writeFile("Tools/Samples/b.txt", "C:\\b\r\n");
    drive.writeFile("Tools/Samples/a.txt", "C:\\a\r\n");
    drive.makeFolder("Tools/Samples/sub");
    ScriptedWindowServices s;
    Shell::RecordSamplePaths(drive.environment(), "C:\\Tools", s);
    const QString plain = "C:\\Tools\\Samples\\a.txt|C:\\Tools\\Samples\\b.txt";
    QCOMPARE(snapshot(drive), Shell::ScrambleText(plain, "marigold", s));
    QCOMPARE(Shell::UnscrambleText(snapshot(drive), "marigold", s), plain);
}

void TstSampleFiles::firstRunStepRunsWhileEmpty()
{
    TestDrive drive;
    ScriptedWindowServices s;
    // No Samples folder: the value is written empty, so the step runs again.
    Shell::runFirstRunSampleStep(drive.environment(), "C:\\Tools", s);
    // The value is written as "", not left absent, and an empty value is what makes the step run
    // again.
    QCOMPARE(snapshot(drive), QString(""));
    drive.writeFile("Tools/Samples/a.txt", "C:\\a\r\n");
    Shell::runFirstRunSampleStep(drive.environment(), "C:\\Tools", s);
    const QString recorded = snapshot(drive);
    QCOMPARE(Shell::UnscrambleText(recorded, "marigold", s), QString("C:\\Tools\\Samples\\a.txt"));
    // Once recorded, later starts leave it alone.
    drive.writeFile("Tools/Samples/b.txt", "C:\\b\r\n");
    // b.txt, added after the first record, does not change the stored value.
    Shell::runFirstRunSampleStep(drive.environment(), "C:\\Tools", s);
    QCOMPARE(snapshot(drive), recorded);
}

void TstSampleFiles::loadAddsEachSampleOnce()
{
    TestDrive drive;
    drive.writeFile("Tools/Samples/a.txt", "C:\\a\r\n");
    drive.writeFile("Tools/Samples/b.txt", "C:\\b\r\n");
    ScriptedWindowServices s;
    Shell::RecordSamplePaths(drive.environment(), "C:\\Tools", s);
    InputList::Model list;
    Shell::LoadSampleFiles(drive.environment(), list, "C:\\Tools", s);
    // The second load finds both paths already listed and adds nothing; with no answer scripted,
    // the folder is not opened.
    Shell::LoadSampleFiles(drive.environment(), list, "C:\\Tools", s);
    QCOMPARE(listEntries(list),
             (QStringList{"C:\\Tools\\Samples\\a.txt", "C:\\Tools\\Samples\\b.txt"}));
    // The question comes every time, Yes/No, no icon, no title of its own.
    const auto boxes = s.callsOf(ScriptedWindowServices::Call::Kind::MessageBox);
    QCOMPARE(boxes.size(), size_t(2));
    for (const auto& b : boxes) {
        QCOMPARE(b.text, kQuestion);
        QCOMPARE(b.buttons, WindowServices::Buttons::YesNo);
        QCOMPARE(b.icon, WindowServices::Icon::None);
        QCOMPARE(b.title, QString());
    }
    QVERIFY(s.callsOf(ScriptedWindowServices::Call::Kind::ShellOpen).empty());
}

void TstSampleFiles::loadRules()
{
    TestDrive drive;
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        drive.writeFile(QString("Tools/Samples/") + n, "C:\\x\r\n");
    ScriptedWindowServices s;
    Shell::RecordSamplePaths(drive.environment(), "C:\\Tools", s);
    // b.txt is recorded and then deleted, so loading skips it.
    QVERIFY(QFile::remove(drive.host("Tools/Samples/b.txt")));
    InputList::Model list;
    list.append("C:\\Tools\\Samples\\a.txt"); // added by hand, same path
    list.append("c:\\tools\\samples\\c.txt"); // differs in letter case only
    // a.txt, already listed with the same case, is not added again; c.txt, listed only in lower
    // case, is added, so the duplicate check compares letter case.
    Shell::LoadSampleFiles(drive.environment(), list, "C:\\Tools", s);
    QCOMPARE(listEntries(list),
             (QStringList{"C:\\Tools\\Samples\\a.txt", "c:\\tools\\samples\\c.txt",
                          "C:\\Tools\\Samples\\c.txt"}));
}

void TstSampleFiles::answerYesOpensSamplesFolder()
{
    TestDrive drive;
    ScriptedWindowServices s;
    s.answers = {WindowServices::Answer::Yes};
    InputList::Model list;
    // No samples and no record are needed: answering Yes opens the Samples folder, with a trailing
    // backslash.
    Shell::LoadSampleFiles(drive.environment(), list, "C:\\Tools", s);
    const auto opens = s.callsOf(ScriptedWindowServices::Call::Kind::ShellOpen);
    QCOMPARE(opens.size(), size_t(1));
    QCOMPARE(opens[0].target, QString("C:\\Tools\\Samples\\"));
}

void TstSampleFiles::garbageOrMissingSnapshot_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    QTest::newRow("missing") << false << "";
    QTest::newRow("hand-edited") << true << "C:\\Windows\\win.ini";
    QTest::newRow("bars only") << true << "|||";
    QTest::newRow("control characters") << true << QString("\x01\x02\r\n\t") + QChar(0xFFFD);
}

void TstSampleFiles::garbageOrMissingSnapshot()
{
    QFETCH(bool, present);
    QFETCH(QString, value);
    TestDrive drive;
    if (present)
        Store::SaveSetting(drive.environment().user(), "Quillfen", "Brimwell", "Snapshot", value);
    ScriptedWindowServices s;
    InputList::Model list;
    // This drive has no Samples files, so even recording again finds nothing; the list stays empty
    // and only the question is shown.
    Shell::LoadSampleFiles(drive.environment(), list, "C:\\Tools", s);
    QCOMPARE(list.count(), 0);
    QCOMPARE(s.messageTexts(), QStringList{kQuestion});
}

void TstSampleFiles::recordsAgainWhenNoRecordedPathExists_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QStringList>("expected");
    // The program moved from C:\Old to C:\Tools: the samples beside it now are
    // recorded again and added.
    QTest::newRow("program moved")
        << "C:\\Old\\Samples\\a.txt|C:\\Old\\Samples\\b.txt"
        << QStringList{"C:\\Tools\\Samples\\a.txt", "C:\\Tools\\Samples\\b.txt"};
    // Scrambling "" stores an empty value, and loading treats that like a record whose paths are
    // all gone.
    QTest::newRow("nothing recorded")
        << "" << QStringList{"C:\\Tools\\Samples\\a.txt", "C:\\Tools\\Samples\\b.txt"};
    // One recorded path still exists: the record is used as it stands.
    QTest::newRow("one still there") << "C:\\Old\\Samples\\a.txt|C:\\Tools\\Samples\\b.txt"
                                     << QStringList{"C:\\Tools\\Samples\\b.txt"};
}

void TstSampleFiles::recordsAgainWhenNoRecordedPathExists()
{
    QFETCH(QString, recorded);
    QFETCH(QStringList, expected);
    TestDrive drive;
    drive.writeFile("Tools/Samples/a.txt", "C:\\a\r\n");
    drive.writeFile("Tools/Samples/b.txt", "C:\\b\r\n");
    ScriptedWindowServices s;
    // The value is scrambled before it is saved, as RecordSamplePaths would store it.
    Store::SaveSetting(drive.environment().user(), "Quillfen", "Brimwell", "Snapshot",
                       Shell::ScrambleText(recorded, "marigold", s));
    InputList::Model list;
    Shell::LoadSampleFiles(drive.environment(), list, "C:\\Tools", s);
    QCOMPARE(listEntries(list), expected);
    QCOMPARE(s.messageTexts(), QStringList{kQuestion});
}

QTEST_GUILESS_MAIN(TstSampleFiles)
#include "tst_sample_files.moc"
