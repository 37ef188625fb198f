// "Undo Last Run…" in the window: the list's context menu offers it (right
// button, Menu key, Shift+F10), Ctrl+Z reaches it from anywhere in the
// window, and it undoes the run the window made.
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "shell/form1.h"
#include "support/test_window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using Answer = Platform::WindowServices::Answer;

namespace {

struct Fixture : TestWindow {

    // The window's run over one list file naming two new folders (and a
    // parent), as "Start Creating Folders" runs it.
    void runTwoFolders()
    {
        drive.writeFile(QStringLiteral("lists\\l.txt"), "C:\\made\\one\r\nC:\\made\\two\r\n");
        form->inputList()->append(QStringLiteral("C:\\lists\\l.txt"));
        form->PushButton2_Click();
    }

    bool showActive()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
};

QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

class TestForm1Undo : public QObject {
    Q_OBJECT
private slots:
    void contextMenuOpens_data();
    void contextMenuOpens();
    void ctrlZUndoesTheWindowsRun_data();
    void ctrlZUndoesTheWindowsRun();
    void menuEntryAsksAndNoKeepsAll();
    void runThatCannotBeRecordedSaysSo();
};

void TestForm1Undo::contextMenuOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right button") << "mouse";
    QTest::newRow("Menu key") << "menu";
    QTest::newRow("Shift+F10") << "shiftF10";
}

// However it is opened, the list's menu shows the undo entry with its key.
void TestForm1Undo::contextMenuOpens()
{
    QFETCH(QString, how);
    Fixture f;
    QVERIFY(f.showActive());
    ListView1* view = f.form->listView();
    view->setFocus();
    if (how == u"mouse") {
        const QPoint at(20, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    } else if (how == u"menu") {
        QTest::keyClick(view, Qt::Key_Menu);
    } else {
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(openMenu());
    QMenu* menu = openMenu();
    QCOMPARE(menu->parentWidget(), view);
    // The list's own entries first, then the window's.
    const QList<QAction*> entries = menu->actions();
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries[3]->text(), QStringLiteral("Show Folders\u2026"));
    QCOMPARE(entries.last()->text(),
             QStringLiteral("Undo Last Run\u2026\t") +
                 QKeySequence(Qt::CTRL | Qt::Key_Z).toString(QKeySequence::NativeText));
    menu->close();
    QTRY_VERIFY(!openMenu());
    QVERIFY(f.services.calls.empty());
}

void TestForm1Undo::ctrlZUndoesTheWindowsRun_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the list") << "list";
    QTest::newRow("in the preview") << "preview";
    QTest::newRow("on a button") << "button";
}

// Ctrl+Z wherever the focus is: asks about the window's own run, removes it,
// and then has nothing left to undo.
void TestForm1Undo::ctrlZUndoesTheWindowsRun()
{
    QFETCH(QString, focus);
    Fixture f;
    QVERIFY(f.showActive());
    f.runTwoFolders();
    QCOMPARE(f.services.messageTexts(), QStringList{QStringLiteral("Done.")});
    QVERIFY(f.drive.isFolder(QStringLiteral("made\\two")));
    f.services.clear();

    QWidget* target = focus == u"list"      ? static_cast<QWidget*>(f.form->listView())
                      : focus == u"preview" ? static_cast<QWidget*>(f.form->text2())
                                            : static_cast<QWidget*>(f.form->pushButton(3));
    target->setFocus();
    f.services.answers.push_back(Answer::Yes);
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    const QStringList texts = f.services.messageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].startsWith(QStringLiteral("Remove the 3 folders that the run of ")),
             qPrintable(texts[0]));
    QCOMPARE(f.services.calls[0].buttons, Platform::WindowServices::Buttons::YesNo);
    QCOMPARE(texts[1], QStringLiteral("Removed 3 folders."));
    QVERIFY(!f.drive.exists(QStringLiteral("made")));
    QVERIFY(f.drive.isFolder(QStringLiteral("lists")));

    f.services.clear();
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.services.messageTexts(), QStringList{QStringLiteral("Nothing to undo.")});
}

// The menu entry asks first; No leaves every folder and the run undoable.
void TestForm1Undo::menuEntryAsksAndNoKeepsAll()
{
    Fixture f;
    f.runTwoFolders();
    f.services.clear();
    f.services.answers.push_back(Answer::No);
    f.form->undoAction()->trigger();
    QCOMPARE(f.services.calls.size(), size_t(1));
    QVERIFY(f.drive.isFolder(QStringLiteral("made\\one")));
    f.services.answers.push_back(Answer::Yes);
    f.form->undoAction()->trigger();
    QCOMPARE(f.services.messageTexts().constLast(), QStringLiteral("Removed 3 folders."));
    QVERIFY(!f.drive.exists(QStringLiteral("made")));
}

// A file where the record of the run would be kept: the run makes its
// folders, and then says that it cannot be undone.
void TestForm1Undo::runThatCannotBeRecordedSaysSo()
{
    Fixture f;
    const QString state = f.drive.stateFolder();
    QVERIFY(QDir(state).removeRecursively());
    QFile inTheWay(state);
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    f.runTwoFolders();
    QVERIFY(f.drive.isFolder(QStringLiteral("made\\two")));
    const QStringList texts = f.services.messageTexts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("Done."));
    QVERIFY2(texts[1].startsWith(QStringLiteral("This run cannot be undone: ") + state),
             qPrintable(texts[1]));
    QCOMPARE(f.services.calls[1].icon, Platform::WindowServices::Icon::Warning);
    f.services.clear();
    f.form->undoAction()->trigger();
    QCOMPARE(f.services.messageTexts(), QStringList{QStringLiteral("Nothing to undo.")});
}

QTEST_MAIN(TestForm1Undo)
#include "tst_form1_undo.moc"
