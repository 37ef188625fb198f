/*
 * Drives ListView1, a tree view over a TestedList, through mouse and keyboard events to check
 * removal, file preview, the context menu, drag reordering, autoscroll and the drag cursor. Each
 * test builds a Fixture that owns the list, the view and a ScriptedWindowServices. The view reads
 * the scripted cursor position from the services and sends its open and show-in-folder requests
 * there, where they are recorded. Entries name files on the temporary drive, which TestDrive
 * writes before or after the view is built, and a spy on previewText collects every text sent to
 * the preview box. Tests use 1-based positions as the view does, and Fixture::row turns them into
 * model indexes.
 */
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"
#include "support/tested_list.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Copies each string into the std::vector that TestedList::append takes.
std::vector<QString> toVector(const QStringList& l)
{
    return {l.begin(), l.end()};
}

// A shown view over its own list; drive C: is the test's temporary drive.
struct Fixture {
    // Members are built in declaration order, so the list exists before the view takes its
    // address, and the view exists before the spy connects to it.
    const TestDrive& drive;
    Platform::ScriptedWindowServices services;
    TestedList list;
    ListView1 view{drive.context(), &list, services};
    // Records each previewText emission; argument 0 is the text shown.
    QSignalSpy previews{&view, &ListView1::previewText};
    // Read by the view through the busy query set in the constructor; tests raise it to block
    // removals.
    bool busy = false;

    explicit Fixture(const TestDrive& onDrive, const QStringList& entries = {},
                     QSize size = QSize(300, 200))
        : drive(onDrive)
    {
        list.append(toVector(entries));
        // The lambda captures this, so the view reads the current value of busy at each action.
        view.setBusyQuery([this] { return busy; });
        // Between the scroll limits unless a test says otherwise.
        services.cursor = QPoint(100, 330);
        view.resize(size);
        view.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&view); }
    QWidget* vp() { return view.viewport(); }
    // Positions are 1-based and model rows are 0-based, so row(1) is the centre of index 0.
    QPoint row(int position) { return view.visualRect(list.index(position - 1)).center(); }
    // A point of the list below the last entry.
    QPoint emptySpace() { return QPoint(20, vp()->height() - 5); }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(vp(), button, {}, at);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(vp(), button, {}, at);
    }
    void click(QPoint at) { QTest::mouseClick(vp(), Qt::LeftButton, {}, at); }
    // As the window system delivers it: press, release, double-click, release.
    void doubleClick(QPoint at)
    {
        click(at);
        QTest::mouseDClick(vp(), Qt::LeftButton, {}, at);
        release(at);
    }
    void moveTo(QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // Built by hand so the event carries the held buttons: the default left button makes it a
        // drag step, and NoButton makes it a plain hover.
        QMouseEvent move(QEvent::MouseMove, at, vp()->mapToGlobal(at), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(vp(), &move);
    }
    QStringList entries() const { return {list.entries().begin(), list.entries().end()}; }
};

// Actions shared by the removal tests; the Q_DECLARE_METATYPE below lets QFETCH carry them.
enum class Action { DeleteKey, DoubleClick, ClearList };

} // namespace

Q_DECLARE_METATYPE(Action)

class TestListView1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void viewSettings();
    void removal_data();
    void removal();
    void removalIgnored_data();
    void removalIgnored();
    void clearListKeepsPreview();
    void otherKeysChangeNoEntry_data();
    void otherKeysChangeNoEntry();
    void preview_data();
    void preview();
    void previewOfAHugeFile();
    void releaseAfterReorderKeepsPreview();
    void previewUnchanged_data();
    void previewUnchanged();
    void keyboardMovesPreview_data();
    void keyboardMovesPreview();
    void contextMenuFromKeysAndButton_data();
    void contextMenuFromKeysAndButton();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void longPathsElidedInTheMiddle();
    void exchange_data();
    void exchange();
    void dragCarriesEntryUntilRelease();
    void pressOnEmptySpaceDragsLastClicked();
    void dragFlagAnyButton_data();
    void dragFlagAnyButton();
    void draggedEntryFollowsOrIsForgotten_data();
    void draggedEntryFollowsOrIsForgotten();
    void scrolling_data();
    void scrolling();
    void dragCursor_data();
    void dragCursor();
    void millionEntries();

private:
    TestDrive m_drive;
};

void TestListView1::initTestCase()
{
    // Every test puts its files on this drive, so none can run without it.
    QVERIFY(m_drive.isValid());
}

void TestListView1::viewSettings()
{
    Fixture f(m_drive, {QStringLiteral("C:\\a.txt")});
    QCOMPARE(f.view.model(), &f.list);
    QCOMPARE(f.view.model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Text File(s)"));
    QVERIFY(!f.view.isHeaderHidden());
    QCOMPARE(f.view.header()->count(), 1);
    QCOMPARE(f.view.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(f.view.uniformRowHeights());
    QVERIFY(!f.view.dragEnabled());
    QCOMPARE(f.view.editTriggers(), QAbstractItemView::NoEditTriggers);
    // The width the window gives the column holds; the divider stays draggable.
    QVERIFY(!f.view.header()->stretchLastSection());
    QCOMPARE(f.view.header()->sectionResizeMode(0), QHeaderView::Interactive);
    f.view.setColumnWidth(0, 467);
    QCOMPARE(f.view.columnWidth(0), 467);
}

void TestListView1::removal_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Delete") << Action::DeleteKey << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Delete") << Action::DeleteKey << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+Delete")
        << Action::DeleteKey << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("keypad Delete")
        << Action::DeleteKey << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("double-click") << Action::DoubleClick << Qt::KeyboardModifiers();
}

void TestListView1::removal()
{
    QFETCH(Action, action);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Fixture f(m_drive, {QStringLiteral("C:\\a"), QStringLiteral("C:\\b"), QStringLiteral("C:\\c")});
    QVERIFY(f.exposed());
    // C:\c gets text so that a preview of the entry that moves up would show in the spy.
    m_drive.writeFile(QStringLiteral("c"), "C:\\moved up\r\n");
    if (action == Action::DeleteKey) {
        // Delete acts on the selection, so row 2 is clicked first; every modifier mix in the table
        // still removes it.
        f.click(f.row(2));
        QCOMPARE(f.view.selectedPosition(), 2);
        QTest::keyClick(&f.view, Qt::Key_Delete, modifiers);
    } else {
        f.doubleClick(f.row(2));
    }
    QCOMPARE(f.entries(), (QStringList{QStringLiteral("C:\\a"), QStringLiteral("C:\\c")}));
    // The entry that moved into the removed one's place is not previewed.
    for (const QList<QVariant>& shown : f.previews)
        QVERIFY(shown.at(0).toString().isEmpty() || !shown.at(0).toString().contains("moved up"));
}

void TestListView1::removalIgnored_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("select");
    QTest::addColumn<Action>("action");
    const QStringList two{QStringLiteral("C:\\a"), QStringLiteral("C:\\b")};
    // Removal is ignored on an empty list and while the busy query returns true. Delete and
    // double-click are also ignored when nothing is selected; Clear List has no such row because
    // it needs no selection.
    QTest::newRow("Delete, empty list") << QStringList() << false << 0 << Action::DeleteKey;
    QTest::newRow("double-click, empty list") << QStringList() << false << 0 << Action::DoubleClick;
    QTest::newRow("Clear List, empty list") << QStringList() << false << 0 << Action::ClearList;
    QTest::newRow("Delete while busy") << two << true << 1 << Action::DeleteKey;
    QTest::newRow("double-click while busy") << two << true << 1 << Action::DoubleClick;
    QTest::newRow("Clear List while busy") << two << true << 1 << Action::ClearList;
    QTest::newRow("Delete, nothing selected") << two << false << 0 << Action::DeleteKey;
    QTest::newRow("double-click, nothing selected") << two << false << 0 << Action::DoubleClick;
}

void TestListView1::removalIgnored()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, busy);
    QFETCH(int, select);
    QFETCH(Action, action);
    Fixture f(m_drive, entries);
    QVERIFY(f.exposed());
    // select 0 means no click, which leaves the view without a selection.
    if (select)
        f.click(f.row(select));
    QCOMPARE(f.view.selectedPosition(), select);
    // Busy is raised only after the selection is made.
    f.busy = busy;
    switch (action) {
    case Action::DeleteKey:
        QTest::keyClick(&f.view, Qt::Key_Delete);
        break;
    case Action::DoubleClick:
        // On the selected entry, or on empty space when there is none.
        f.doubleClick(select ? f.row(select) : f.emptySpace());
        break;
    case Action::ClearList:
        f.view.clearList();
        break;
    }
    QCOMPARE(f.entries(), entries);
    // Once the window is no longer busy the same action works.
    if (busy) {
        f.busy = false;
        f.view.clearList();
        // Clear List, tried above while busy, now empties the list.
        QCOMPARE(f.list.count(), 0);
    }
}

void TestListView1::clearListKeepsPreview()
{
    m_drive.writeFile(QStringLiteral("clear\\one.txt"), "C:\\test\\one\r\n");
    Fixture f(m_drive,
              {QStringLiteral("C:\\clear\\one.txt"), QStringLiteral("C:\\clear\\one.txt")});
    QVERIFY(f.exposed());
    f.click(f.row(1));
    // The click on a readable file sends one preview, even though both entries name the same file.
    QCOMPARE(f.previews.count(), 1);
    f.view.clearList();
    QCOMPARE(f.list.count(), 0);
    // Nothing tells the preview box to change.
    QCOMPARE(f.previews.count(), 1);
    // A click on the now empty list shows nothing either.
    f.click(f.emptySpace());
    // The click is counted against the one preview from before the clear, so no new preview went
    // out.
    QCOMPARE(f.previews.count(), 1);
}

void TestListView1::otherKeysChangeNoEntry_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("Insert") << int(Qt::Key_Insert);
    QTest::newRow("letter") << int(Qt::Key_C);
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("End") << int(Qt::Key_End);
}

void TestListView1::otherKeysChangeNoEntry()
{
    QFETCH(int, key);
    const QStringList entries{QStringLiteral("C:\\a"), QStringLiteral("C:\\b"),
                              QStringLiteral("C:\\c")};
    Fixture f(m_drive, entries);
    QVERIFY(f.exposed());
    f.click(f.row(2));
    // Each key is tried plain and with Shift. Navigation keys may move the selection, but no key
    // here may change an entry.
    QTest::keyClick(&f.view, Qt::Key(key));
    QTest::keyClick(&f.view, Qt::Key(key), Qt::ShiftModifier);
    QCOMPARE(f.entries(), entries);
}

void TestListView1::preview_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // Preview text is the start of the file as read: line breaks stay, and at most 65,536
    // characters are shown. In the last row, 32,768 copies of the two-character pair fill exactly
    // that many.
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("line breaks kept")
        << QByteArray("C:\\t\\a\r\nC:\\t\\b\nlast") << QStringLiteral("C:\\t\\a\r\nC:\\t\\b\nlast");
    QByteArray longText;
    for (int i = 0; i < 70000; ++i)
        longText.append(char('0' + i % 7));
    // 70,000 bytes of the digits 0 to 6 are cut to their first 65,536.
    QTest::newRow("70,000 characters") << longText << QString::fromLatin1(longText.left(65536));
    QTest::newRow("zero bytes shown as read")
        << QByteArray("a\0b\0\0c", 6) << QString::fromUtf16(u"a\0b\0\0c", 6);
    QTest::newRow("single-byte code page")
        << QByteArray("\x80 \xe9\xff") << QStringLiteral("\u20ac \u00e9\u00ff");
    // Lines end in a bare carriage return and are decoded one by one: the first holds a two-byte
    // UTF-8 sequence and the second a single byte, and both come out as the same character.
    QTest::newRow("UTF-8 and single-byte lines")
        << QByteArray("C:\\Caf\xc3\xa9\rC:\\Caf\xe9\r")
        << QStringLiteral("C:\\Caf\u00e9\rC:\\Caf\u00e9\r");
    // Past what the box shows the line stops being UTF-8: the box shows it
    // byte by byte, as the run reads it.
    QTest::newRow("long line, UTF-8 only at first")
        << QByteArray("\xc3\xa9").repeated(100000) + "\xe9"
        << QString::fromUtf16(u"\u00c3\u00a9").repeated(65536 / 2);
}

void TestListView1::preview()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    m_drive.writeFile(QStringLiteral("preview\\file.txt"), bytes);
    // The file is the second entry, so the preview comes from the clicked row and not from the
    // first one.
    Fixture f(m_drive, {QStringLiteral("C:\\other.txt"), QStringLiteral("C:\\preview\\file.txt")});
    QVERIFY(f.exposed());
    f.click(f.row(2));
    QCOMPARE(f.previews.count(), 1);
    const QString shown = f.previews.at(0).at(0).toString();
    // Sizes are compared first, so a mismatch in a text of up to 65,536 characters shows its
    // length before the full comparison.
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(shown, expected);
}

// A terabyte file (sparse) previews at once: only its start is read.
void TestListView1::previewOfAHugeFile()
{
    QFile file(m_drive.writeFile(QStringLiteral("huge.txt"), "C:\\x\r\n"));
    // qint64(1) << 40 bytes is one terabyte; the part added by resize reads as zeros.
    QVERIFY(file.resize(qint64(1) << 40));
    Fixture f(m_drive, {QStringLiteral("C:\\huge.txt")});
    QVERIFY(f.exposed());
    f.click(f.row(1));
    QCOMPARE(f.previews.count(), 1);
    const QString shown = f.previews.at(0).at(0).toString();
    QCOMPARE(shown.size(), 65536);
    QVERIFY(shown.startsWith(QStringLiteral("C:\\x\r\n")));
    // After the six characters of C:\x\r\n, the rest of the 65,536 characters read are zeros from
    // the extended part: 65,530 of them.
    QCOMPARE(shown.count(QChar(0)), 65536 - 6);
}

// Releasing the button after a reordering drag is no click: the box keeps
// what it showed. A press and release without an exchange still previews.
void TestListView1::releaseAfterReorderKeepsPreview()
{
    m_drive.writeFile(QStringLiteral("reorder\\one.txt"), "C:\\one\r\n");
    m_drive.writeFile(QStringLiteral("reorder\\two.txt"), "C:\\two\r\n");
    Fixture f(m_drive,
              {QStringLiteral("C:\\reorder\\one.txt"), QStringLiteral("C:\\reorder\\two.txt")});
    QVERIFY(f.exposed());
    f.click(f.row(1));
    QCOMPARE(f.previews.count(), 1);
    QCOMPARE(f.previews.at(0).at(0).toString(), QStringLiteral("C:\\one\r\n"));

    // Pressing position 2 and moving over position 1 exchanges the two during the move, before any
    // release.
    f.press(f.row(2));
    f.moveTo(f.row(1));
    QCOMPARE(f.list.entry(1), QStringLiteral("C:\\reorder\\two.txt"));
    f.release(f.row(1));
    // The release that ends that drag sends no preview.
    QCOMPARE(f.previews.count(), 1);

    // A press and release with no movement previews what is now at position 1, the file that was
    // moved up.
    f.press(f.row(1));
    f.release(f.row(1));
    QCOMPARE(f.previews.count(), 2);
    QCOMPARE(f.previews.at(1).at(0).toString(), QStringLiteral("C:\\two\r\n"));
}

void TestListView1::previewUnchanged_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("clickEntry");
    // Each row either names an entry whose file cannot be previewed or clicks empty space; none
    // may send a preview or change the list.
    QTest::newRow("missing file") << QStringLiteral("C:\\nothere\\gone.txt") << true;
    QTest::newRow("a folder") << QStringLiteral("C:\\previewfolder") << true;
    QTest::newRow("missing drive") << QStringLiteral("Q:\\list.txt") << true;
    QTest::newRow("UNC path") << QStringLiteral("\\\\server\\share\\list.txt") << true;
    QTest::newRow("nothing selected") << QStringLiteral("C:\\previewok.txt") << false;
}

void TestListView1::previewUnchanged()
{
    QFETCH(QString, entry);
    QFETCH(bool, clickEntry);
    // The folder and the file exist for every row, so only the entry decides the outcome.
    m_drive.makeFolder(QStringLiteral("previewfolder"));
    m_drive.writeFile(QStringLiteral("previewok.txt"), "C:\\x\r\n");
    Fixture f(m_drive, {entry});
    QVERIFY(f.exposed());
    f.click(clickEntry ? f.row(1) : f.emptySpace());
    QCOMPARE(f.previews.count(), 0);
    QCOMPARE(f.entries(), QStringList{entry});
}

void TestListView1::keyboardMovesPreview_data()
{
    QTest::addColumn<int>("start"); // entry clicked first, 0: none
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("previewed"); // entry previewed by the key, 0: none

    // The start and previewed positions refer to three files whose text is C:\file followed by the
    // position.
    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << int(Qt::NoModifier) << 2;
    QTest::newRow("keypad Down") << 1 << int(Qt::Key_Down) << int(Qt::KeypadModifier) << 2;
    QTest::newRow("Up") << 3 << int(Qt::Key_Up) << int(Qt::NoModifier) << 2;
    QTest::newRow("Home") << 3 << int(Qt::Key_Home) << int(Qt::NoModifier) << 1;
    QTest::newRow("End") << 1 << int(Qt::Key_End) << int(Qt::NoModifier) << 3;
    QTest::newRow("Page Down") << 1 << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 3;
    QTest::newRow("Page Up") << 3 << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 1;
    // The first key after the focus arrives takes the first entry.
    QTest::newRow("Down, nothing selected yet")
        << 0 << int(Qt::Key_Down) << int(Qt::NoModifier) << 1;
    QTest::newRow("Home, nothing selected yet")
        << 0 << int(Qt::Key_Home) << int(Qt::NoModifier) << 1;
    QTest::newRow("Ctrl+Down") << 1 << int(Qt::Key_Down) << int(Qt::ControlModifier) << 2;
    // Up on the first entry and Space leave the selection where it is, so no new preview goes out.
    QTest::newRow("Up on the first") << 1 << int(Qt::Key_Up) << int(Qt::NoModifier) << 0;
    QTest::newRow("Space") << 1 << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
}

// Moving the selection with the keyboard shows the file as a click does.
void TestListView1::keyboardMovesPreview()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, previewed);
    QStringList entries;
    for (int i = 1; i <= 3; ++i) {
        m_drive.writeFile(QStringLiteral("keys\\%1.txt").arg(i),
                          "C:\\file" + QByteArray::number(i));
        entries << QStringLiteral("C:\\keys\\%1.txt").arg(i);
    }
    Fixture f(m_drive, entries);
    QVERIFY(f.exposed());
    // Focus is set first, so the key reaches the view even when nothing was clicked.
    f.view.setFocus();
    if (start)
        f.click(f.row(start));
    // A click may already have sent a preview; only the one caused by the key is counted.
    const qsizetype before = f.previews.count();
    QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!previewed) {
        QCOMPARE(f.previews.count(), before);
        return;
    }
    QCOMPARE(f.view.selectedPosition(), previewed);
    QCOMPARE(f.previews.count(), before + 1);
    // The files have no line break, so the preview is exactly C:\file and the position.
    QCOMPARE(f.previews.last().at(0).toString(), QStringLiteral("C:\\file%1").arg(previewed));
    QCOMPARE(f.entries(), entries);
}

void TestListView1::contextMenuFromKeysAndButton_data()
{
    QTest::addColumn<int>("key"); // 0: the right button
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("right button") << 0 << int(Qt::NoModifier);
}

// The same menu opens from both keys and the right button, once, for the
// selected entry; the press that opened it leaves no drag behind.
void TestListView1::contextMenuFromKeysAndButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f(m_drive, {QStringLiteral("C:\\a"), QStringLiteral("C:\\b")});
    QVERIFY(f.exposed());
    f.click(f.row(2));
    if (key) {
        QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
        // After the right press the test sends the context-menu event itself, so the button case
        // reaches the view as press followed by menu request.
        f.press(f.row(2), Qt::RightButton);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, f.row(2),
                                    f.vp()->mapToGlobal(f.row(2)));
        QCoreApplication::sendEvent(f.vp(), &menuEvent);
    }
    // contextMenu returns the menu while it is open and nothing once it has closed.
    QMenu* menu = f.view.contextMenu();
    QVERIFY(menu);
    // QTRY waits, since the menu may become visible only once events are processed.
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"Open", "Show in Folder", "Remove from List"}));
    // The press that led to the menu must not leave the view in a drag.
    QVERIFY(!f.view.dragFlag());
    // A second request while it is open opens no second menu.
    QVERIFY(!f.view.openContextMenu(QPoint(0, 0)));
    menu->close();
    // The close is seen only after events are processed, hence QTRY.
    QTRY_VERIFY(!f.view.contextMenu());
    // Moving over the entries afterwards exchanges nothing.
    f.moveTo(f.row(1), Qt::NoButton);
    QCOMPARE(f.entries(), (QStringList{"C:\\a", "C:\\b"}));
}

void TestListView1::contextMenuEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("select"); // 0: nothing selected
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("enabled");
    // With an entry selected all three actions are enabled; while busy, Open and Show in Folder
    // stay enabled and Remove from List is disabled.
    const QStringList all{"Open", "Show in Folder", "Remove from List"};
    QTest::newRow("Open") << "Open" << 2 << false << all;
    QTest::newRow("Show in Folder") << "Show in Folder" << 2 << false << all;
    QTest::newRow("Remove from List") << "Remove from List" << 2 << false << all;
    // With nothing selected every action is disabled, and the empty entry chooses none.
    QTest::newRow("nothing selected") << QString() << 0 << false << QStringList();
    QTest::newRow("busy: no removal")
        << QString() << 2 << true << QStringList{"Open", "Show in Folder"};
}

// Each entry acts on the selected file through the window services; the
// preview stays as it is.
void TestListView1::contextMenuEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, select);
    QFETCH(bool, busy);
    QFETCH(QStringList, enabled);
    // Only b.txt is written, the file at position 2 that the rows select.
    m_drive.writeFile(QStringLiteral("menu\\b.txt"), "C:\\b\r\n");
    const QStringList entries{"C:\\menu\\a.txt", "C:\\menu\\b.txt", "C:\\menu\\c.txt"};
    Fixture f(m_drive, entries);
    QVERIFY(f.exposed());
    if (select)
        f.click(f.row(select));
    f.busy = busy;
    const qsizetype previews = f.previews.count();
    // The point need not be over the selected row: the actions still target the selection.
    QMenu* menu = f.view.openContextMenu(f.vp()->mapToGlobal(QPoint(5, 5)));
    QVERIFY(menu);
    QStringList on;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isEnabled())
            on << a->text();
        if (a->text() == entry)
            chosen = a;
    }
    QCOMPARE(on, enabled);
    // Rows that choose nothing close the menu and check that no service was called and no entry
    // changed.
    if (!chosen) {
        menu->close();
        QVERIFY(f.services.calls.empty());
        QCOMPARE(f.entries(), entries);
        return;
    }
    chosen->trigger();
    using Kind = Platform::ScriptedWindowServices::Call::Kind;
    if (entry == "Remove from List") {
        QCOMPARE(f.entries(), (QStringList{entries[0], entries[2]}));
        // Removal stays inside the view and calls no window service.
        QVERIFY(f.services.calls.empty());
    } else {
        QCOMPARE(f.services.calls.size(), size_t(1));
        // Open and Show in Folder each make exactly one call, aimed at the selected path
        // C:\menu\b.txt.
        QCOMPARE(f.services.calls[0].kind, entry == "Open" ? Kind::OpenFile : Kind::ShowInFolder);
        QCOMPARE(f.services.calls[0].target, entries[1]);
        QCOMPARE(f.entries(), entries);
    }
    // No menu action sends a preview.
    QCOMPARE(f.previews.count(), previews);
}

// A path wider than the column keeps its start and its file name; the whole
// path is the entry's tooltip and its accessible description.
void TestListView1::longPathsElidedInTheMiddle()
{
    // 60 characters of x make the path wider than the 200-pixel column set below.
    const QString path = "C:\\Users\\" + QString(60, u'x') + "\\lists\\one.txt";
    Fixture f(m_drive, {path}, QSize(300, 200));
    QVERIFY(f.exposed());
    f.view.setColumnWidth(0, 200);
    QCOMPARE(f.view.textElideMode(), Qt::ElideMiddle);
    const QModelIndex item = f.list.index(0);
    QCOMPARE(item.data(Qt::ToolTipRole).toString(), path);
    QCOMPARE(item.data(Qt::AccessibleDescriptionRole).toString(), path);
    // The model's display text is the full path; it is shortened only when the view paints it with
    // middle elision.
    QCOMPARE(item.data(Qt::DisplayRole).toString(), path);
    // A screen reader hears the whole path.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&f.view);
    // The view exposes a table interface whose cell 0,0 is the only entry.
    QVERIFY(view && view->tableInterface());
    QAccessibleInterface* cell = view->tableInterface()->cellAt(0, 0);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Description), path);
}

void TestListView1::exchange_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selected");
    const QStringList abcd{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")};
    // An exchange swaps only the dragged and hovered entries, and entries between them keep their
    // places; the selection and the dragged position follow the dragged entry.
    QTest::newRow("1 over 2") << abcd << 1 << 2
                              << QStringList{QStringLiteral("b"), QStringLiteral("a"),
                                             QStringLiteral("c"), QStringLiteral("d")}
                              << 2;
    // Moving from 1 straight onto 4 in one step swaps a and d and leaves b and c where they were.
    QTest::newRow("1 straight to 4") << abcd << 1 << 4
                                     << QStringList{QStringLiteral("d"), QStringLiteral("b"),
                                                    QStringLiteral("c"), QStringLiteral("a")}
                                     << 4;
    QTest::newRow("4 up to 2") << abcd << 4 << 2
                               << QStringList{QStringLiteral("a"), QStringLiteral("d"),
                                              QStringLiteral("c"), QStringLiteral("b")}
                               << 2;
    const QStringList twins{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    // Hovering an entry with the same text exchanges nothing, and the selection stays on the
    // dragged entry; the same holds for hovering the dragged entry itself.
    QTest::newRow("equal strings") << twins << 1 << 3 << twins << 1;
    QTest::newRow("over itself") << abcd << 2 << 2 << abcd << 2;
}

void TestListView1::exchange()
{
    QFETCH(QStringList, entries);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, expected);
    QFETCH(int, selected);
    Fixture f(m_drive, entries);
    QVERIFY(f.exposed());
    f.press(f.row(from));
    // A press on an entry starts the drag with that entry's position.
    QVERIFY(f.view.dragFlag());
    QCOMPARE(f.view.draggedPosition(), from);
    f.moveTo(f.row(to));
    QCOMPARE(f.entries(), expected);
    QCOMPARE(f.view.selectedPosition(), selected);
    // draggedPosition moves with the entry, so a further move continues from its new place.
    QCOMPARE(f.view.draggedPosition(), selected);
    f.release(f.row(to));
    // The release ends the drag and keeps the new order.
    QVERIFY(!f.view.dragFlag());
    QCOMPARE(f.entries(), expected);
}

void TestListView1::dragCarriesEntryUntilRelease()
{
    Fixture f(m_drive,
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    QVERIFY(f.exposed());
    // The window's pointer reset runs before the step changes anything.
    QStringList seenAtSignal;
    // pointerMoved fires for each move; the slot records what position 1 holds at that moment.
    QObject::connect(&f.view, &ListView1::pointerMoved,
                     [&] { seenAtSignal.append(f.list.entry(1)); });
    f.press(f.row(1));
    f.moveTo(f.row(2));
    f.moveTo(f.row(3));
    f.moveTo(f.row(4));
    QCOMPARE(f.entries(), (QStringList{QStringLiteral("b"), QStringLiteral("c"),
                                       QStringLiteral("d"), QStringLiteral("a")}));
    // At the first move a is still first, then a and b swap. At the next two moves b is first
    // while a moves on to 3 and then 4.
    QCOMPARE(seenAtSignal,
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
    f.release(f.row(4));
    // Moving back without a button pressed only resets the pointer.
    f.moveTo(f.row(1), Qt::NoButton);
    f.moveTo(f.row(2), Qt::NoButton);
    // The two hover moves add two signals to the three from the drag, making five, with no further
    // exchange.
    QCOMPARE(seenAtSignal.size(), 5);
    QCOMPARE(f.entries(), (QStringList{QStringLiteral("b"), QStringLiteral("c"),
                                       QStringLiteral("d"), QStringLiteral("a")}));
}

void TestListView1::pressOnEmptySpaceDragsLastClicked()
{
    Fixture f(m_drive, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QVERIFY(f.exposed());
    f.click(f.row(1));
    // The press on empty space still sets the drag flag and drags a, the entry clicked last.
    f.press(f.emptySpace());
    QVERIFY(f.view.dragFlag());
    // Hovering position 3 swaps a with c, giving c b a, and the selection follows a to 3.
    f.moveTo(f.row(3));
    QCOMPARE(f.entries(),
             (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(f.view.selectedPosition(), 3);
    // Outside the entries nothing is hovered.
    f.moveTo(f.emptySpace());
    QCOMPARE(f.entries(),
             (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
}

void TestListView1::dragFlagAnyButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("onEntry");
    QTest::newRow("left, empty space") << Qt::LeftButton << false;
    QTest::newRow("right, empty space") << Qt::RightButton << false;
    QTest::newRow("right, entry") << Qt::RightButton << true;
    QTest::newRow("middle, entry") << Qt::MiddleButton << true;
}

void TestListView1::dragFlagAnyButton()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, onEntry);
    Fixture f(m_drive, {QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(f.exposed());
    QVERIFY(!f.view.dragFlag());
    const QPoint at = onEntry ? f.row(1) : f.emptySpace();
    // Any button sets the flag, on an entry or on empty space, and its release clears it.
    f.press(at, button);
    QVERIFY(f.view.dragFlag());
    f.release(at, button);
    QVERIFY(!f.view.dragFlag());
}

void TestListView1::draggedEntryFollowsOrIsForgotten_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QStringList>("expected");
    // 0: the dragged entry removed by Delete; 1: the list cleared and refilled;
    // 2: an entry above the dragged one removed.
    QTest::newRow("dragged entry removed")
        << 0 << QStringList{QStringLiteral("a"), QStringLiteral("c")};
    // After the list is cleared and refilled, the earlier dragged position is forgotten, so the
    // move leaves x, y, z in order.
    QTest::newRow("list cleared") << 1
                                  << QStringList{QStringLiteral("x"), QStringLiteral("y"),
                                                 QStringLiteral("z")};
    // Removing a moves b up to position 1, and the dragged position follows it there, so the move
    // onto row 2 swaps b and c.
    QTest::newRow("entry above removed")
        << 2 << QStringList{QStringLiteral("c"), QStringLiteral("b")};
}

void TestListView1::draggedEntryFollowsOrIsForgotten()
{
    QFETCH(int, what);
    QFETCH(QStringList, expected);
    Fixture f(m_drive, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QVERIFY(f.exposed());
    switch (what) {
    // After b is deleted the drag has nothing to carry, so the move onto row 2 leaves a and c as
    // they are.
    case 0:
        f.click(f.row(2));
        QTest::keyClick(&f.view, Qt::Key_Delete);
        break;
    case 1:
        f.click(f.row(2));
        f.view.clearList();
        f.list.append(
            std::vector<QString>{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        break;
    case 2:
        f.click(f.row(2));
        f.list.remove(1);
        // The model removal alone, with no view action, moves the dragged position from 2 to 1.
        QCOMPARE(f.view.draggedPosition(), 1);
        break;
    }
    // Pressing empty space drags the remembered entry, if any, which shows where that memory now
    // points.
    f.press(f.emptySpace());
    f.moveTo(f.row(2));
    QCOMPARE(f.entries(), expected);
}

void TestListView1::scrolling_data()
{
    QTest::addColumn<int>("screenY");
    QTest::addColumn<bool>("atTop");
    QTest::addColumn<bool>("equalPair");
    QTest::addColumn<int>("direction");
    // The cursor's screen y decides autoscroll. At 304 or less the view scrolls up, and at 365 or
    // more it scrolls down, but only toward the edge where the hovered entry sits. 305 at the top
    // and 364 at the bottom do not scroll, and the fixture's default of 330 lies between them.
    QTest::newRow("304, hovered at the top") << 304 << true << false << -1;
    QTest::newRow("0, hovered at the top") << 0 << true << false << -1;
    QTest::newRow("305, hovered at the top") << 305 << true << false << 0;
    QTest::newRow("364, hovered at the bottom") << 364 << false << false << 0;
    QTest::newRow("365, hovered at the bottom") << 365 << false << false << 1;
    QTest::newRow("304, hovered at the bottom") << 304 << false << false << 0;
    QTest::newRow("365, hovered at the top") << 365 << true << false << 0;
    QTest::newRow("equal strings, 304") << 304 << true << true << 0;
    QTest::newRow("equal strings, 365") << 365 << false << true << 0;
}

void TestListView1::scrolling()
{
    QFETCH(int, screenY);
    QFETCH(bool, atTop);
    QFETCH(bool, equalPair);
    QFETCH(int, direction);
    QStringList entries;
    for (int i = 1; i <= 100; ++i)
        entries.append(QStringLiteral("entry %1").arg(i));
    // The hovered entry is 50 at the top of the list or 60 at its bottom; the
    // dragged one is its neighbour inside the list.
    const int hovered = atTop ? 50 : 60;
    const int dragged = atTop ? 51 : 59;
    // With the pair made equal the move exchanges nothing, and the table expects no scroll either.
    if (equalPair)
        entries[dragged - 1] = entries[hovered - 1];
    Fixture f(m_drive, entries);
    QVERIFY(f.exposed());
    // Entry 50 goes to the top edge, or entry 60 to the bottom, so its outer neighbour, 49 or 61,
    // is just out of sight, as the next check confirms.
    f.view.scrollTo(f.list.index(hovered - 1),
                    atTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::PositionAtBottom);
    const QRect area = f.vp()->rect();
    const int neighbour = atTop ? hovered - 1 : hovered + 1;
    QVERIFY(!area.contains(f.view.visualRect(f.list.index(neighbour - 1))));
    f.press(f.row(dragged));
    const int before = f.view.verticalScrollBar()->value();
    // Every row moves onto the same row, so only this screen position decides whether and where
    // the view scrolls.
    f.services.cursor = QPoint(500, screenY);
    f.moveTo(f.row(hovered));
    const int after = f.view.verticalScrollBar()->value();
    // The move exchanges dragged and hovered, so the selection lands on hovered unless the two
    // strings are equal.
    QCOMPARE(f.view.selectedPosition(), equalPair ? dragged : hovered);
    if (direction == 0) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(after > before ? 1 : -1, direction);
        // After a scroll, the neighbour that was hidden is at least partly visible.
        QVERIFY(area.intersects(f.view.visualRect(f.list.index(neighbour - 1))));
    }
}

void TestListView1::dragCursor_data()
{
    QTest::addColumn<QString>("icon"); // "ours", "missing" or "broken"
    QTest::newRow("drag.ico") << QStringLiteral("ours");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("broken") << QStringLiteral("broken");
    QTest::newRow("pipe") << QStringLiteral("pipe");
}

void TestListView1::dragCursor()
{
    QFETCH(QString, icon);
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    const QString target = programFolder.filePath(QStringLiteral("drag.ico"));
    // The program folder's drag.ico is the project's icon, absent, a short file that is not an
    // icon, or a named pipe.
    if (icon == QLatin1String("ours")) {
        const QString source = qEnvironmentVariable("BRIMWELL_SOURCE_DIR");
        QVERIFY2(!source.isEmpty(), "run under CTest (BRIMWELL_SOURCE_DIR)");
        QVERIFY(QFile::copy(source + QStringLiteral("/resources/drag.ico"), target));
    } else if (icon == QLatin1String("broken")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 17 is the byte length of the literal without its terminating zero, given explicitly
        // because of the embedded zero bytes.
        f.write("\0\0\1\0\1\0not an icon", 17);
    } else if (icon == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    Fixture f(m_drive, {QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(f.exposed());
    // The view looks for drag.ico in this folder; the cursor checks below follow the press.
    f.view.setProgramFolder(programFolder.path());

    // A reader stuck opening the pipe is let go by a writer, and the test
    // learns that the pipe was opened at all.
    std::atomic<bool> pressed = false;
    std::atomic<bool> pipeOpened = false;
    std::thread rescuer;
    if (icon == QLatin1String("pipe")) {
        rescuer = std::thread([&] {
            const QByteArray fifo = QFile::encodeName(target);
            // The writer polls every 10 ms until the press has returned.
            while (!pressed) {
                // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open, so
                // success means the view opened the pipe; the writer's open also lets a reader
                // blocked in open go on.
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    pipeOpened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    f.press(f.row(1));
    // Ends the writer's loop only after the press has been handled.
    pressed = true;
    if (rescuer.joinable())
        rescuer.join();
    // The press must not open the pipe at all.
    QVERIFY(!pipeOpened);
    if (icon == QLatin1String("ours")) {
        // Only a readable icon sets a 32-by-32 bitmap cursor on the viewport during the drag; the
        // other cases leave the cursor unset.
        QVERIFY(f.vp()->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(f.vp()->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(f.vp()->cursor().pixmap().size(), QSize(32, 32));
    } else {
        QVERIFY(!f.vp()->testAttribute(Qt::WA_SetCursor));
    }
    // The drag itself works whatever became of the cursor.
    f.moveTo(f.row(2));
    QCOMPARE(f.entries(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    f.release(f.row(2));
    // The release unsets the cursor, which returns the viewport to the arrow.
    QVERIFY(!f.vp()->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(f.vp()->cursor().shape(), Qt::ArrowCursor);
}

void TestListView1::millionEntries()
{
    constexpr int n = 1'000'000;
    std::vector<QString> paths;
    paths.reserve(n);
    for (int i = 1; i <= n; ++i)
        paths.push_back(QStringLiteral("C:\\lists\\%1.txt").arg(i));
    Fixture f(m_drive);
    // The million entries are appended after the view is built, in one insertion.
    f.list.append(paths);
    QVERIFY(f.exposed());
    f.view.scrollToBottom();
    // After scrolling to the bottom, the centre of the last row is inside the viewport, so row(n)
    // can be clicked.
    QVERIFY(f.vp()->rect().contains(f.view.visualRect(f.list.index(n - 1)).center()));
    f.click(f.row(n));
    QCOMPARE(f.view.selectedPosition(), n);
    f.press(f.row(n));
    f.services.cursor = QPoint(0, 0);
    // Moving onto n - 1 swaps the last two entries: 1000000.txt goes to n - 1 and 999999.txt to n,
    // and the selection follows to n - 1.
    f.moveTo(f.row(n - 1));
    QCOMPARE(f.list.entry(n - 1), QStringLiteral("C:\\lists\\1000000.txt"));
    f.release(f.row(n - 1));
    // Delete removes the selected entry at n - 1, so 999999.txt moves up into that place and
    // 999,999 entries remain.
    QTest::keyClick(&f.view, Qt::Key_Delete);
    QCOMPARE(f.list.count(), n - 1);
    QCOMPARE(f.list.entry(n - 1), QStringLiteral("C:\\lists\\999999.txt"));
    f.view.clearList();
    QCOMPARE(f.list.count(), 0);
}

// Widgets need a full application object, unlike the model test.
QTEST_MAIN(TestListView1)
#include "tst_list_view1.moc"
