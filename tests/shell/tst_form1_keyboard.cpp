#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "platform/ui/focus_ring.h"
#include "shell/form1.h"
#include "support/test_window.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Platform::ScriptedWindowServices;
Q_DECLARE_METATYPE(ScriptedWindowServices::Call::Kind)

namespace {

using Fixture = TestWindow;

QString accessible(QWidget* w, QAccessible::Text what)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(what) : QString();
}

// The colour the window shows at a point, at whatever scale it is drawn.
QColor pixelAt(QWidget* window, QPoint at)
{
    const QImage image = window->grab().toImage();
    return image.pixelColor((QPointF(at) * image.devicePixelRatio()).toPoint());
}

} // namespace

class TestForm1Keyboard : public QObject {
    Q_OBJECT
private slots:
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void shortcuts_data();
    void shortcuts();
    void downKeyPreviews();
    void focusRingVisible_data();
    void focusRingVisible();
    void windowIsAWindowForScreenReaders();
    void listBorderDrawnOnEverySide();
    void accessibleNames();
};

void TestForm1Keyboard::keysOnAFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("presses");
    QTest::addColumn<bool>("creates"); // starts a creation run, pressing no button

    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false
                                 << true;
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier) << false << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << false;
}

// Every button, focused in the shown window, takes the key from the
// keyboard as a user would press it; its handler runs once or not at all.
void TestForm1Keyboard::keysOnAFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, presses);
    QFETCH(bool, creates);

    Fixture f;
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    for (int number = 1; number <= 6; ++number) {
        QPushButton* button = f.form->pushButton(number);
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QVERIFY2(
            clicked.count() == (presses ? 1 : 0),
            qPrintable(QString("button %1 pressed %2 times").arg(number).arg(clicked.count())));
        QVERIFY(!button->isDown());
    }
    if (presses) // Help asks its question, "Start Creating Folders" says it is done
        QVERIFY(f.services.messageTexts().contains(QStringLiteral("Done.")));
    else if (creates) // once from each button
        QCOMPARE(f.services.messageTexts().count(QStringLiteral("Done.")), 6);
    else
        QVERIFY(f.services.calls.empty());
}

void TestForm1Keyboard::shortcuts_data()
{
    using Kind = ScriptedWindowServices::Call::Kind;
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Kind>("kind");    // what the key opens first
    QTest::addColumn<QString>("text"); // its text, prompt or title
    QTest::addColumn<int>("button");   // whose tooltip names the key, 0: none
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << Kind::MessageBox
                        << QStringLiteral("Would you like to see the help file?") << 1
                        << QStringLiteral("Help (F1)");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << Kind::FileDialog
                            << QStringLiteral("Add File(s) - Hold Ctrl to select multiple files")
                            << 4 << QStringLiteral("Add Text File(s) (Ctrl+O)");
    QTest::newRow("Ctrl+Shift+O") << int(Qt::Key_O) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << Kind::InputBox
                                  << QStringLiteral("Enter file extension to load:") << 3
                                  << QStringLiteral(
                                         "Add All Text File(s) In Folder (Ctrl+Shift+O)");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                 << Kind::MessageBox << QStringLiteral("Done.") << 2
                                 << QStringLiteral("Start Creating Folders (Ctrl+Return)");
    QTest::newRow("Ctrl+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << Kind::MessageBox
        << QStringLiteral("Done.") << 0 << QString();
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << Kind::MessageBox
                            << QString() << 0 << QString();
}

// The keys do what the buttons do, wherever the focus is in the window; the
// button's tooltip names its key. Ctrl+Q closes the window.
void TestForm1Keyboard::shortcuts()
{
    using Kind = ScriptedWindowServices::Call::Kind;
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, button);
    QFETCH(QString, tooltip);

    Fixture f;
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    if (button)
        QCOMPARE(f.form->pushButton(button)->toolTip(), tooltip);
    const QList<QWidget*> focusPlaces{f.form->listView(), f.form->text2(), f.form->pushButton(6)};
    for (QWidget* w : focusPlaces) {
        f.services.clear();
        if (!f.form->isVisible()) { // closed by the key before
            f.form->show();
            QApplication::setActiveWindow(f.form.get());
            QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        }
        w->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), w);
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (text.isEmpty()) { // Ctrl+Q
            QVERIFY(f.services.calls.empty());
            continue;
        }
        QVERIFY2(!f.services.calls.empty(), qPrintable(w->objectName()));
        bool seen = false;
        for (const auto& c : f.services.callsOf(kind))
            seen = seen || c.text.startsWith(text) || c.shownTitle == text;
        QVERIFY2(seen, qPrintable(w->objectName()));
    }
    QCOMPARE(f.closed, text.isEmpty() ? int(focusPlaces.size()) : 0);
}

// Down in the list shows the next file in the preview box.
void TestForm1Keyboard::downKeyPreviews()
{
    Fixture f;
    f.drive.writeFile(QStringLiteral("one.txt"), "C:\\one\r\n");
    f.drive.writeFile(QStringLiteral("two.txt"), "C:\\two\r\n");
    f.form->inputList()->append(QStringLiteral("C:\\one.txt"));
    f.form->inputList()->append(QStringLiteral("C:\\two.txt"));
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    ListView1* list = f.form->listView();
    list->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // Nothing is selected yet: the first Down takes the first entry.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.form->text2()->toPlainText(), QStringLiteral("C:\\one\n"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.form->text2()->toPlainText(), QStringLiteral("C:\\two\n"));
    // Removing it leaves the box as it is.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.form->inputList()->count(), 1);
    QCOMPARE(f.form->text2()->toPlainText(), QStringLiteral("C:\\two\n"));
}

void TestForm1Keyboard::focusRingVisible_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    // A skin under a dark desktop gives the window the desktop's button face.
    QTest::newRow("dark") << QColor(0x2a, 0x2a, 0x2a) << QColor(0xf0, 0xf0, 0xf0);
}

// Each control, the empty list included, shows a ring just outside its edge
// while it has the focus, plainly apart from the window's background, and
// none without it.
void TestForm1Keyboard::focusRingVisible()
{
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    Fixture f;
    QPalette palette = f.form->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    f.form->setPalette(palette);
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QCOMPARE(f.form->inputList()->count(), 0);

    QList<QWidget*> controls{f.form->listView(), f.form->text2()};
    for (int number = 1; number <= 6; ++number)
        controls << f.form->pushButton(number);
    for (QWidget* w : controls) {
        // Two pixels left of the control's middle, on the window's surface
        // (the box's ring lies on its frame).
        const QPoint mid(-2, w->height() / 2);
        const QPoint at = w->mapTo(f.form.get(), mid);
        QWidget* other = w == controls.first() ? controls.last() : controls.first();
        other->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), other);
        const QColor without = pixelAt(f.form.get(), at);
        w->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), w);
        const QColor with = pixelAt(f.form.get(), at);
        QVERIFY2(
            Platform::contrastRatio(with, without) >= 3.0,
            qPrintable(
                QStringLiteral("%1: %2 on %3").arg(w->objectName(), with.name(), without.name())));
    }
}

// The list's frame shows on all four sides, also when the window is drawn at
// a fractional scale (this test runs once more at 1.5).
void TestForm1Keyboard::listBorderDrawnOnEverySide()
{
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const QImage image = f.form->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QRect list = f.form->listView()->geometry();
    // The outermost device pixels inside the list on each side.
    const int left = qCeil(list.left() * scale);
    const int right = qFloor((list.right() + 1) * scale) - 1;
    const int top = qCeil(list.top() * scale);
    const int bottom = qFloor((list.bottom() + 1) * scale) - 1;
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    const QColor background = image.pixelColor(qRound((list.left() - 3) * scale), midY);
    const struct {
        const char* side;
        QPoint at;
    } sides[] = {{"left", {left, midY}},
                 {"right", {right, midY}},
                 {"top", {midX, top}},
                 {"bottom", {midX, bottom}}};
    for (const auto& s : sides) {
        const QColor c = image.pixelColor(s.at);
        QVERIFY2(Platform::contrastRatio(c, background) >= 1.2,
                 qPrintable(QStringLiteral("%1 side at scale %2: %3 on %4")
                                .arg(QLatin1String(s.side))
                                .arg(scale)
                                .arg(c.name(), background.name())));
    }
}

// On the desktop's accessibility bus a plain widget is a "filler"; the main
// window says it is a window (a frame there).
void TestForm1Keyboard::windowIsAWindowForScreenReaders()
{
    Fixture f;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.form.get());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Window);
    QCOMPARE(iface->text(QAccessible::Name), f.form->windowTitle());
    // Its controls are still its children.
    QVERIFY(iface->indexOfChild(QAccessible::queryAccessibleInterface(f.form->listView())) >= 0);
}

// A screen reader can tell every control apart by name; the list also says
// what it is for.
void TestForm1Keyboard::accessibleNames()
{
    Fixture f;
    QList<QWidget*> controls{f.form->listView(), f.form->frame6(), f.form->text2()};
    for (int number = 1; number <= 6; ++number)
        controls << f.form->pushButton(number);

    QStringList names;
    for (QWidget* w : controls) {
        const QString name = accessible(w, QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
        names << name;
    }
    QCOMPARE(names.removeDuplicates(), 0);
    QCOMPARE(accessible(f.form->listView(), QAccessible::Name), QStringLiteral("List files"));
    QVERIFY(accessible(f.form->listView(), QAccessible::Description).contains("folders to create"));
    for (int number = 1; number <= 6; ++number)
        QCOMPARE(accessible(f.form->pushButton(number), QAccessible::Name),
                 f.form->pushButton(number)->text());
}

QTEST_MAIN(TestForm1Keyboard)
#include "tst_form1_keyboard.moc"
