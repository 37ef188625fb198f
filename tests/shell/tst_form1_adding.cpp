/*
 * Tests how the main form takes in files: from the folder walk a button starts, from drops onto
 * the list, and from the samples button. Each test builds a fresh Window over a scripted drive and
 * scripted services, and writes files there. It then drives the form through its handlers or sent
 * events. Finally it checks the list entries, pointer states and messages the services recorded.
 */
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "shell/form1.h"
#include "support/list_entries.h"
#include "support/test_window.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

using Platform::ScriptedWindowServices;
using Platform::WindowServices;

namespace {

// Starts with Start::NotLoaded, so Form_Load runs only where a test calls it.
struct Window : TestWindow {
    Window() : TestWindow(Start::NotLoaded) {}
};

} // namespace

class TstForm1Adding : public QObject {
    Q_OBJECT

private slots:
    void listCannotBeEmptiedDuringWalk();
    void dropOnTheList();
    void dragWithoutFilesIsRefused();
    void samplesThroughTheButtons();
};

void TstForm1Adding::listCannotBeEmptiedDuringWalk()
{
    Window w;
    w.drive.writeFile("f/a.txt", "C:\\a");
    w.drive.writeFile("f/s1/b.txt", "C:\\b");
    w.drive.writeFile("f/s2/c.txt", "C:\\c");
    InputList::Model& list = *w.form->inputList();
    list.append("C:\\kept.txt");
    ListView1* view = w.form->listView();
    view->setCurrentIndex(list.index(0));

    // Queued answers for the walk's prompts: the extension to load, then the folder to search.
    w.services.inputs.push_back("txt");
    w.services.folders.push_back("C:\\f");
    bool fired = false;
    QList<Form1::Pointer> pointers;
    // Runs whenever the walk processes events. On the first call only, it tries to delete the one
    // entry, double-clicks it, presses button 5 and moves the pointer. Every call records the
    // pointer.
    w.services.onProcessEvents = [&] {
        pointers << w.form->pointer();
        if (fired)
            return;
        fired = true;
        QTest::keyClick(view, Qt::Key_Delete);
        const QRect row = view->visualRect(list.index(0));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        w.form->PushButton5_Click();
        // Over a button, then over the list: the hourglass stays.
        w.form->pointerHandStep();
        w.form->pointerReset();
        pointers << w.form->pointer();
    };
    w.form->PushButton3_Click();

    QVERIFY(fired);
    // The kept entry survives those attempts, and the walk appends the three files in folder order
    // after it.
    QCOMPARE(listEntries(list),
             (QStringList{"C:\\kept.txt", "C:\\f\\a.txt", "C:\\f\\s1\\b.txt", "C:\\f\\s2\\c.txt"}));
    // Each pointer recorded during the walk is Busy; the Default pointer returns only after the
    // walk ends.
    for (Form1::Pointer p : pointers)
        QCOMPARE(p, Form1::Pointer::Busy);
    QCOMPARE(w.form->pointer(), Form1::Pointer::Default);
    QCOMPARE(w.services.messageTexts(), QStringList{});
}

void TstForm1Adding::dropOnTheList()
{
    Window w;
    w.drive.writeFile("d/a.txt", "x");
    w.drive.writeFile("d/sub/b.txt", "x");
    w.drive.writeFile("one.txt", "x");
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(w.drive.host("one.txt")), QUrl::fromLocalFile(w.drive.host("d"))});
    QWidget* target = w.form->listView()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(listEntries(*w.form->inputList()),
             (QStringList{"C:\\one.txt", "C:\\d\\a.txt", "C:\\d\\sub\\b.txt"}));
}

void TstForm1Adding::dragWithoutFilesIsRefused()
{
    Window w;
    QMimeData data;
    // Text alone, with no URLs: the drag is refused and the drop adds nothing.
    data.setText("C:\\a.txt");
    QWidget* target = w.form->listView()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(w.form->inputList()->count(), 0);
}

void TstForm1Adding::samplesThroughTheButtons()
{
    Window w;
    w.drive.writeFile("prog/Samples/one.txt", "C:\\Brimwell Samples\\one\r\n");
    w.form->Form_Load(); // the first start records the samples
    // One No for each press of button 6; after both presses the sample file is listed once.
    w.services.answers = {WindowServices::Answer::No, WindowServices::Answer::No};
    w.form->PushButton6_Click();
    w.form->PushButton6_Click();
    QCOMPARE(listEntries(*w.form->inputList()), QStringList{"C:\\prog\\Samples\\one.txt"});
    // The listed file's line names a folder, so creating folders makes it on the drive and ends
    // with "Done.".
    w.form->PushButton2_Click();
    QVERIFY(w.drive.isFolder("Brimwell Samples/one"));
    QCOMPARE(w.services.messageTexts().last(), QString("Done."));
}

QTEST_MAIN(TstForm1Adding)
#include "tst_form1_adding.moc"
