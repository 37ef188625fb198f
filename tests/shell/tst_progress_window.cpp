#include "concurrency/ordered_calls.h"
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "platform/window_services.h"
#include "shell/form1.h"
#include "shell/progress_window.h"
#include "support/list_entries.h"
#include "support/test_window.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using Platform::ScriptedWindowServices;
using Shell::ProgressWindow;

namespace {

struct Window : TestWindow {
    // One call at a time, so a stop after a folder makes exactly that many.
    Window() : TestWindow(Start::NotLoaded)
    {
        Concurrency::CallPolicy oneAtATime;
        oneAtATime.width = 1;
        form->setCallPolicy(oneAtATime);
    }

    // A list file naming `count` new folders, added to the list.
    void addList(const QString& name, int count)
    {
        QByteArray content;
        for (int i = 0; i < count; ++i)
            content += "C:\\" + name.toUtf8() + "\\f" + QByteArray::number(i) + "\r\n";
        drive.writeFile("lists/" + name + ".txt", content);
        form->inputList()->append("C:\\lists\\" + name + ".txt");
    }
    ProgressWindow* progress() const { return form->findChild<ProgressWindow*>(); }
    bool progressVisible() const { return progress() && progress()->isVisible(); }
};

// The progress window at once and at every step, so the tests see each line.
Shell::ProgressTiming everyStep()
{
    Shell::ProgressTiming timing;
    timing.showAfter = std::chrono::milliseconds(0);
    timing.refresh = std::chrono::milliseconds(0);
    timing.lineEvery = std::chrono::milliseconds(0);
    timing.reportsPerClockRead = 1;
    return timing;
}

} // namespace

class TstProgressWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Platform::setApplicationTitle("Brimwell"); }
    void longRunShowsItsProgress();
    void stop_data();
    void stop();
    void shortRunShowsNoWindow();
    void lineChangesLessOftenThanEventsRun();
    void secondStartDuringRunIsIgnored();
    void walk_data();
    void walk();
    void undoShowsProgressAndStops();
};

void TstProgressWindow::longRunShowsItsProgress()
{
    Window w;
    w.addList("a", 3);
    w.addList("b", 2);
    w.form->setProgressTiming(everyStep());
    QStringList lines;
    QString title;
    bool modal = false;
    w.services.onProcessEvents = [&] {
        QVERIFY(w.progressVisible());
        ProgressWindow* p = w.progress();
        if (lines.isEmpty() || lines.last() != p->line()->text())
            lines << p->line()->text();
        title = p->windowTitle();
        modal = p->windowModality() == Qt::WindowModal && p->parentWidget() == w.form.get();
    };
    bool shownAtTheEnd = true;
    w.services.onMessageBox = [&](const ScriptedWindowServices::Call&) {
        shownAtTheEnd = w.progressVisible();
    };

    w.form->PushButton2_Click();

    QCOMPARE(title, QStringLiteral("Creating Folders"));
    QVERIFY(modal);
    QCOMPARE(lines, (QStringList{"Reading list files: 1 of 2", "Reading list files: 2 of 2",
                                 "Creating folders: 1 of 5", "Creating folders: 2 of 5",
                                 "Creating folders: 3 of 5", "Creating folders: 4 of 5",
                                 "Creating folders: 5 of 5"}));
    QVERIFY(!shownAtTheEnd);
    // The box keeps the program's title; the run's result is today's.
    QCOMPARE(w.services.messageTexts(), QStringList{"Done."});
    QCOMPARE(w.services.calls.back().shownTitle, QStringLiteral("Brimwell"));
    QVERIFY(w.drive.isFolder("a/f2") && w.drive.isFolder("b/f1"));
}

void TstProgressWindow::stop_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Stop") << false;
    QTest::newRow("Escape") << true;
}

// Stop (or Escape) ends the run after the folder in hand: what was made
// stays and the last box says how far it got.
void TstProgressWindow::stop()
{
    QFETCH(bool, escape);
    Window w;
    w.addList("a", 50);
    w.form->setProgressTiming(everyStep());
    w.services.onProcessEvents = [&] {
        ProgressWindow* p = w.progress();
        if (p->line()->text() != QLatin1String("Creating folders: 10 of 50"))
            return;
        if (escape)
            QTest::keyClick(p, Qt::Key_Escape);
        else
            QTest::mouseClick(p->stopButton(), Qt::LeftButton);
    };

    w.form->PushButton2_Click();

    QCOMPARE(w.services.messageTexts(), QStringList{"Stopped.\r10 of 50 folders were created."});
    QVERIFY(w.drive.isFolder("a/f9"));
    QVERIFY(!w.drive.exists("a/f10"));
    // The next run starts afresh and makes the rest.
    w.services.clear();
    w.services.onProcessEvents = nullptr;
    w.form->PushButton2_Click();
    QCOMPARE(w.services.messageTexts(), QStringList{"Done."});
    QVERIFY(w.drive.isFolder("a/f49"));
}

// Before half a second has passed nothing opens and no window event runs:
// the run shows exactly the boxes it always has.
void TstProgressWindow::shortRunShowsNoWindow()
{
    Window w;
    w.addList("a", 20);
    w.form->inputList()->append("C:\\lists\\missing.txt");
    Shell::ProgressTiming timing;
    qint64 now = 0;
    timing.reportsPerClockRead = 1;
    timing.clock = [&] { return now += 20; }; // 0.4 s by the last folder
    w.form->setProgressTiming(timing);
    bool seen = false;
    w.services.onMessageBox = [&](const ScriptedWindowServices::Call&) {
        seen = seen || w.progressVisible();
    };

    w.form->PushButton2_Click();

    QVERIFY(!seen);
    QCOMPARE(w.services.processEventsCount, 0);
    const QStringList boxes = w.services.messageTexts();
    QCOMPARE(boxes.size(), 2);
    QVERIFY(boxes[0].startsWith("File not found\r\n"));
    QCOMPARE(boxes[1],
             "Done.\r\r1 list file could not be read:\rC:\\lists\\missing.txt (not found)");
}

// Window events run every `refresh`; the line, whose painting costs the run
// far more, changes only every `lineEvery`, and is current when the window
// opens again after a box.
void TstProgressWindow::lineChangesLessOftenThanEventsRun()
{
    ScriptedWindowServices services;
    Shell::ProgressTiming timing;
    qint64 now = 0;
    timing.showAfter = std::chrono::milliseconds(0);
    timing.refresh = std::chrono::milliseconds(20);
    timing.lineEvery = std::chrono::milliseconds(100);
    timing.reportsPerClockRead = 1;
    timing.clock = [&] { return now; };
    ProgressWindow window(nullptr, QStringLiteral("Creating Folders"), services, timing);
    QStringList lines;
    services.onProcessEvents = [&] { lines << window.line()->text(); };
    int step = 0;
    const auto tickAt = [&](qint64 t) {
        now = t;
        ++step;
        window.tick([&] { return QString::number(step); });
    };

    for (qint64 t = 0; t <= 220; t += 20)
        tickAt(t);
    QCOMPARE(lines, (QStringList{"1", "1", "1", "1", "1", "6", "6", "6", "6", "6", "11", "11"}));

    window.closeForBox();
    tickAt(240);
    QVERIFY(window.isVisible());
    QCOMPARE(lines.last(), QStringLiteral("13"));
}

// While the progress window is open, a start that gets through anyway (a
// shortcut, a script) starts nothing: the run in progress ends as usual.
void TstProgressWindow::secondStartDuringRunIsIgnored()
{
    Window w;
    w.addList("a", 5);
    w.form->setProgressTiming(everyStep());
    int inner = 0;
    w.services.onProcessEvents = [&] {
        if (inner++ == 0)
            w.form->PushButton2_Click();
    };

    w.form->PushButton2_Click();

    QCOMPARE_GT(inner, 1);
    QCOMPARE(w.services.messageTexts(), QStringList{"Done."});
    QVERIFY(w.drive.isFolder("a/f4"));
}

void TstProgressWindow::walk_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("stopAt"); // the line at which Stop is pressed; "": never
    QTest::newRow("Add All, to the end") << false << "";
    QTest::newRow("Add All, stopped in the walk") << false << "3 folders, 0 files";
    QTest::newRow("Add All, stopped in the listing") << false << "6 folders, 2 files";
    QTest::newRow("drop, to the end") << true << "";
    QTest::newRow("drop, stopped in the walk") << true << "4 folders, 0 files";
    QTest::newRow("drop, stopped in the listing") << true << "6 folders, 4 files";
}

// "Add All Text File(s) In Folder" and a drop of a folder look through the
// tree in the "Adding Files" window; Stop there leaves the list as it was.
void TstProgressWindow::walk()
{
    QFETCH(bool, drop);
    QFETCH(QString, stopAt);
    Window w;
    for (int i = 1; i <= 5; ++i)
        w.drive.writeFile(QStringLiteral("f/s%1/a.txt").arg(i), "C:\\a");
    w.drive.writeFile("one.txt", "C:\\b");
    InputList::Model& list = *w.form->inputList();
    list.append("C:\\kept.txt");
    w.form->setProgressTiming(everyStep());
    QStringList lines;
    QString title;
    w.services.onProcessEvents = [&] {
        if (!w.progressVisible())
            return;
        ProgressWindow* p = w.progress();
        title = p->windowTitle();
        if (lines.isEmpty() || lines.last() != p->line()->text())
            lines << p->line()->text();
        if (!stopAt.isEmpty() && lines.last().endsWith(stopAt))
            QTest::mouseClick(p->stopButton(), Qt::LeftButton);
    };

    if (drop) {
        w.form->listView()->ListView1_OLEDragDrop({"C:\\one.txt", "C:\\f"});
    } else {
        w.services.inputs.push_back("txt");
        w.services.folders.push_back("C:\\f");
        w.form->PushButton3_Click();
    }

    QCOMPARE(title, QStringLiteral("Adding Files"));
    QVERIFY(!w.progressVisible());
    QCOMPARE(w.form->pointer(), Form1::Pointer::Default);
    QCOMPARE(w.services.messageTexts(), QStringList());
    QStringList expected{"C:\\kept.txt"};
    if (stopAt.isEmpty()) {
        QCOMPARE(lines.first(), QStringLiteral("Looking through folders: 2 folders, 0 files"));
        QCOMPARE(lines.last(), QStringLiteral("Looking through folders: 6 folders, 5 files"));
        if (drop)
            expected << "C:\\one.txt";
        for (int i = 1; i <= 5; ++i)
            expected << QStringLiteral("C:\\f\\s%1\\a.txt").arg(i);
    } else {
        QVERIFY2(lines.last().endsWith(stopAt), qPrintable(lines.join(" | ")));
    }
    QCOMPARE(listEntries(list), expected);
}

// Undoing a run shows the same window, titled for its work, after the
// question; Stop leaves the rest for the next undo.
void TstProgressWindow::undoShowsProgressAndStops()
{
    Window w;
    w.addList("a", 50);
    w.form->PushButton2_Click();
    w.services.clear();
    w.form->setProgressTiming(everyStep());
    QString title;
    bool openedAfterQuestion = false;
    w.services.onMessageBox = [&](const ScriptedWindowServices::Call&) {
        openedAfterQuestion = !w.progressVisible();
    };
    w.services.onProcessEvents = [&] {
        ProgressWindow* p = w.progress();
        title = p->windowTitle();
        if (p->line()->text() == QLatin1String("Removing folders: 10 of 51"))
            QTest::mouseClick(p->stopButton(), Qt::LeftButton);
    };
    w.services.answers.push_back(Platform::WindowServices::Answer::Yes);

    w.form->UndoLastRun_Click();

    QCOMPARE(title, QStringLiteral("Removing Folders"));
    QVERIFY(openedAfterQuestion);
    const QStringList boxes = w.services.messageTexts();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1], QStringLiteral("Stopped.\r10 of 51 folders were removed.\r\rThe other 41 "
                                      "folders are left for the next undo."));
    QVERIFY(w.drive.isFolder("a"));
    int left = 0;
    for (int i = 0; i < 50; ++i)
        left += w.drive.exists(QStringLiteral("a/f%1").arg(i)) ? 1 : 0;
    QCOMPARE(left, 40);

    w.services.clear();
    w.services.onProcessEvents = nullptr;
    w.services.answers.push_back(Platform::WindowServices::Answer::Yes);
    w.form->UndoLastRun_Click();
    QCOMPARE(w.services.messageTexts().constLast(), QStringLiteral("Removed 41 folders."));
    QVERIFY(!w.drive.exists("a"));
}

QTEST_MAIN(TstProgressWindow)
#include "tst_progress_window.moc"
