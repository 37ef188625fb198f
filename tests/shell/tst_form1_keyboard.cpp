#include "inputlist/view/list_view1.h"
#include "shell/form1.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Platform::ScriptedWindowServices;

namespace {

struct Fixture {
    TestDrive drive;
    ScriptedWindowServices services;
    std::unique_ptr<Form1> form;

    Fixture()
    {
        form = std::make_unique<Form1>(
            services, [] { return 50; }, [] {});
        form->setProgramFolder(drive.makeFolder(QStringLiteral("prog")));
        form->Form_Load();
        services.clear();
    }
};

QString accessible(QWidget* w, QAccessible::Text what)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(what) : QString();
}

} // namespace

class TestForm1Keyboard : public QObject {
    Q_OBJECT
private slots:
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void accessibleNames();
};

void TestForm1Keyboard::keysOnAFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("presses");

    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
}

// Every button, focused in the shown window, takes the key from the
// keyboard as a user would press it; its handler runs once or not at all.
void TestForm1Keyboard::keysOnAFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, presses);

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
    else
        QVERIFY(f.services.calls.empty());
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
