// "Show Folders…" in the window: the plan of a run of the list, from the
// list's context menu, in a read-only window of its own.
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "shell/form1.h"
#include "shell/plan_model.h"
#include "shell/plan_window.h"
#include "support/test_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Builds on TestWindow, whose form, drive and services members every test here uses, and adds two
// helpers: a raw read of the settings file and the menu walk that opens the plan window.
struct Fixture : TestWindow {

    // Returns the settings file's bytes, or the marker "(none)" when it cannot be opened, so a
    // before-and-after comparison also catches the file being created.
    QByteArray settings() const
    {
        QFile f(drive.host(QStringLiteral(".config/Quillfen.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    // Chooses "Show Folders…" in the list's menu, opened with the Menu key,
    // and answers the window it opens.
    PlanWindow* showFolders()
    {
        // The form must be shown and active before the key click, or the Menu key would not reach
        // the list; a timeout returns nullptr so the caller's QVERIFY(window) fails.
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        form->listView()->setFocus();
        QTest::keyClick(form->listView(), Qt::Key_Menu);
        // The popup is waited for, not assumed to be open as soon as keyClick returns.
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
            return nullptr;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* entry : menu->actions()) {
            // The entry is matched by its exact text, with U+2026 rather than three dots.
            if (entry->text() == QStringLiteral("Show Folders\u2026")) {
                menu->close();
                entry->trigger();
                break;
            }
        }
        // When no entry matched, nothing was triggered and this finds no child, so the test fails
        // at QVERIFY(window).
        return form->findChild<PlanWindow*>();
    }
};

} // namespace

class TestForm1Plan : public QObject {
    Q_OBJECT
private slots:
    void newExistingImpossible();
    void summaryLine_data();
    void summaryLine();
};

// One list with a folder to make, one that exists and one that cannot be
// made: the counts, the rows, their copy as text, and nothing else done.
void TestForm1Plan::newExistingImpossible()
{
    // The list file has three lines: C:\made\new (neither made nor new exists), C:\there (made on
    // the drive beforehand) and C:\bad*name, whose '*' is refused; each state is counted once in
    // the summary.
    Fixture f;
    f.drive.makeFolder(QStringLiteral("there"));
    f.drive.writeFile(QStringLiteral("lists\\l.txt"),
                      "C:\\made\\new\r\nC:\\there\r\nC:\\bad*name\r\n");
    f.form->inputList()->append(QStringLiteral("C:\\lists\\l.txt"));
    // Taken before the plan opens, so the end of the test can show that planning wrote no
    // settings.
    const QByteArray settingsBefore = f.settings();

    PlanWindow* window = f.showFolders();
    QVERIFY(window);
    QCOMPARE(window->summary(), QStringLiteral("1 new, 1 already exist, 1 cannot be created"));
    QCOMPARE(window->windowModality(), Qt::WindowModal);
    QVERIFY(window->windowTitle() != QApplication::applicationDisplayName());

    PlanModel* model = window->model();
    // The model has one top-level row per list file, and that file's lines as child rows in file
    // order.
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex file = model->index(0, 0);
    QCOMPARE(model->data(file).toString(), QStringLiteral("C:\\lists\\l.txt"));
    QCOMPARE(model->rowCount(file), 3);
    QStringList states;
    for (int r = 0; r < 3; ++r)
        states << model->index(r, PlanModel::StateColumn, file).data().toString();
    QCOMPARE(states,
             (QStringList{"new", "exists", "cannot be created: name not allowed: bad*name"}));
    // HostColumn gives the path on the host where the drive maps C:\made\new.
    QCOMPARE(model->index(0, PlanModel::HostColumn, file).data().toString(),
             f.drive.host(QStringLiteral("made/new")));

    // With nothing selected, the copy is the summary line alone.
    window->copySelection();
    QCOMPARE(QApplication::clipboard()->text(), window->summary());
    // With all rows selected, the file row is copied alone, then each line as state, host path,
    // list path, file:line and reason, separated by tabs; the refused line has the short state
    // "cannot", an empty host path and its reason last.
    window->view()->selectAll();
    window->copySelection();
    const QString root = f.drive.hostRoot();
    QCOMPARE(QApplication::clipboard()->text(),
             "C:\\lists\\l.txt\n"
             "new\t" +
                 root +
                 "/made/new\tC:\\made\\new\tC:\\lists\\l.txt:1\t\n"
                 "exists\t" +
                 root +
                 "/there\tC:\\there\tC:\\lists\\l.txt:2\t\n"
                 "cannot\t\tC:\\bad*name\tC:\\lists\\l.txt:3\tname not allowed: bad*name\n");

    // No service call, no "made" folder and identical settings bytes show that the plan only
    // reads.
    QVERIFY(f.services.calls.empty());
    QVERIFY(!f.drive.exists(QStringLiteral("made")));
    QCOMPARE(f.settings(), settingsBefore);
    window->close();
    // QTRY polls, because the closed window does not leave the form's children at once.
    QTRY_VERIFY(!f.form->findChild<PlanWindow*>());
}

void TestForm1Plan::summaryLine_data()
{
    QTest::addColumn<QByteArray>("second"); // a second list file; none when empty
    QTest::addColumn<bool>("anyFile");
    QTest::addColumn<QString>("summary");
    // No list files at all: nothing is written and the summary says so.
    QTest::newRow("no list files") << QByteArray() << false << "No files added.";
    // a.txt is valid, but b.txt's first line "made\x" has no drive, so the whole run would stop
    // there; "made" stays absent, so a.txt's folder would not be made either.
    QTest::newRow("a list file without a drive")
        << QByteArray("made\\x\r\n") << true
        << "This run would stop at C:\\lists\\b.txt: its first line does not start with a "
           "drive; nothing would be created.";
}

void TestForm1Plan::summaryLine()
{
    QFETCH(QByteArray, second);
    QFETCH(bool, anyFile);
    QFETCH(QString, summary);
    Fixture f;
    if (anyFile) {
        f.drive.writeFile(QStringLiteral("lists\\a.txt"), "C:\\made\\a\r\n");
        f.drive.writeFile(QStringLiteral("lists\\b.txt"), second);
        f.form->inputList()->append(std::vector<QString>{QStringLiteral("C:\\lists\\a.txt"),
                                                         QStringLiteral("C:\\lists\\b.txt")});
    }
    PlanWindow* window = f.showFolders();
    QVERIFY(window);
    QCOMPARE(window->summary(), summary);
    QVERIFY(f.services.calls.empty());
    QVERIFY(!f.drive.exists(QStringLiteral("made")));
}

QTEST_MAIN(TestForm1Plan)
#include "tst_form1_plan.moc"
