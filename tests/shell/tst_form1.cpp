/*
 * Tests the main window Form1 through a fixture that gives it a temporary drive, scripted window
 * services, a recording skin engine and a program folder "prog". The first group checks the built
 * controls: geometry, fonts, tab order, room for captions, fixed window size and white colours on
 * any desktop theme. The next group runs Form_Load with and without its companion files in prog
 * (the skin x\o.cjs, HAND-M.CUR) and with a [Drives] mapping file. Message box texts recorded by
 * the services are compared word for word. The last group covers the pointer policy, the busy
 * mark, the buttons and closing.
 */
#include "core/help_message.h"
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "platform/drive_map.h"
#include "platform/fs_error.h"
#include "shell/form1.h"
#include "support/recording_skin_engine.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QtTest>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <memory>
#include <unistd.h>

using Platform::ScriptedWindowServices;
using Call = ScriptedWindowServices::Call;

namespace {

// The window title and application title that Form_Load sets.
const QString kCaption = QStringLiteral("Brimwell");
// Frame6's group-box caption, checked both for its text and for fitting inside the frame.
const QString kFrameCaption =
    QStringLiteral("Click on file above - This is how your file appears to this software");

// The cursor file shipped in the sources, found through BRIMWELL_SOURCE_DIR. Empty when the
// variable is unset or the file unreadable, which handCursor_data turns into a failure.
QByteArray shippedHandCursor()
{
    QFile f(qEnvironmentVariable("BRIMWELL_SOURCE_DIR") + QLatin1String("/resources/HAND-M.CUR"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One window in a program folder of its own under a temporary drive C:.
struct Fixture {
    TestDrive drive;
    ScriptedWindowServices services;
    // Returned by the draw callback the window is given. Only 7 opens the home page (see
    // homePageVisit_data), so the default 50 opens nothing.
    int draw = 50;
    // Incremented by the close action the window is given; closing the window must call it once.
    int closes = 0;
    std::unique_ptr<Form1> form;
    RecordingSkinEngine* skin = nullptr; // owned by the window

    Fixture() { open(); }
    // A new window with the drive's environment as it is now: one built
    // before a restart of the drive keeps the environment it started with.
    void open()
    {
        // The old window goes first, and the application title is cleared so each test sees
        // Form_Load set it anew.
        form.reset();
        Platform::setApplicationTitle(QString());
        // The lambdas read `draw` and `closes` when called, so a value set after construction (as
        // homePageVisit does) still reaches the window.
        form = std::make_unique<Form1>(
            drive.sharedEnvironment(), services, [this] { return draw; }, [this] { ++closes; });
        // The program folder is where `file` writes the companion files Form_Load looks for.
        form->setProgramFolder(drive.makeFolder(QStringLiteral("prog")));
        // The raw pointer is kept before ownership moves to the window, so tests can script and
        // read the engine it uses.
        auto engine = std::make_unique<RecordingSkinEngine>(drive.sharedEnvironment());
        skin = engine.get();
        form->setSkinEngine(std::move(engine));
    }
    QString file(const QString& name, const QByteArray& bytes) const
    {
        // Returns the host path of prog\name after writing `bytes` there.
        return drive.writeFile(QLatin1String("prog\\") + name, bytes);
    }
};

QWidget* child(Form1& form, const QString& name)
{
    // Null when no child has that object name; controls checks it before use.
    return form.findChild<QWidget*>(name);
}

void sendMove(QWidget* target)
{
    // A move with no button at (3, 3) inside the target, sent straight to it, so the pointer
    // policy can be tested without a real mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void tabOrder();
    void captionsAreNotClipped();
    void window();
    void designColoursOnAnyTheme_data();
    void designColoursOnAnyTheme();

    void startUpWithoutCompanionFiles();
    void skinApplied();
    void skinThatCannotBeLoaded();
    void skinThatCannotBeParsed();
    void unusableDriveMappingsReported_data();
    void unusableDriveMappingsReported();
    void handCursor_data();
    void handCursor();
    void homePageVisit_data();
    void homePageVisit();

    void pointerPolicy_data();
    void pointerPolicy();
    void busyMarkKeepsTheHourglass();

    void buttonsRunTheirHandlers();
    void closingRunsTheCloseAction();
};

// Geometry is in pixels relative to the parent named in "parentName"; Text2 sits inside Frame6.
// Buttons use 11.25 points and the other controls 9.
void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // pixels, relative to the parent
    QTest::addColumn<QString>("caption");
    QTest::addColumn<qreal>("points");

    const QString w = QStringLiteral("Form1");
    QTest::newRow("PushButton1") << "PushButton1" << w << QRect(8, 8, 520, 27) << "Help" << 11.25;
    QTest::newRow("Frame6") << "Frame6" << w << QRect(8, 284, 520, 89) << kFrameCaption << 9.0;
    QTest::newRow("Text2") << "Text2"
                           << "Frame6" << QRect(16, 20, 488, 57) << "" << 9.0;
    QTest::newRow("ListView1") << "ListView1" << w << QRect(8, 42, 520, 169) << "" << 9.0;
    QTest::newRow("PushButton4") << "PushButton4" << w << QRect(8, 217, 256, 27)
                                 << "Add Text File(s)" << 11.25;
    QTest::newRow("PushButton3") << "PushButton3" << w << QRect(272, 217, 256, 27)
                                 << "Add All Text File(s) In Folder" << 11.25;
    QTest::newRow("PushButton2") << "PushButton2" << w << QRect(8, 381, 520, 27)
                                 << "Start Creating Folders" << 11.25;
    QTest::newRow("PushButton5") << "PushButton5" << w << QRect(8, 251, 256, 27) << "Clear List"
                                 << 11.25;
    QTest::newRow("PushButton6") << "PushButton6" << w << QRect(272, 251, 256, 27)
                                 << "Load Sample/Example Files" << 11.25;
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(qreal, points);

    Fixture f;
    f.form->Form_Load();
    QWidget* w = child(*f.form, name);
    // All controls are bold Arial. The caption is compared only for buttons, group boxes and text
    // edits, so ListView1's empty caption is not checked.
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->font().family(), QStringLiteral("Arial"));
    QCOMPARE(w->font().pointSizeF(), points);
    QVERIFY(w->font().bold());
    if (auto* b = qobject_cast<QPushButton*>(w))
        QCOMPARE(b->text(), caption);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        QCOMPARE(g->title(), caption);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        QCOMPARE(t->toPlainText(), caption);
}

void TestForm1::tabOrder()
{
    Fixture f;
    // Only these controls are kept from the focus chain, so helper widgets in it do not affect the
    // comparison.
    const QStringList expected = {"ListView1",   "PushButton1", "PushButton4",
                                  "PushButton3", "PushButton2", "PushButton5",
                                  "Frame6",      "Text2",       "PushButton6"};
    QStringList chain;
    QWidget* w = f.form->listView();
    // Walks the chain once around, starting and stopping at the list view, which must also hold
    // focus.
    do {
        if (expected.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != f.form->listView());
    QCOMPARE(chain, expected);
    QCOMPARE(f.form->focusWidget(), f.form->listView());
}

void TestForm1::captionsAreNotClipped()
{
    Fixture f;
    f.form->Form_Load();
    for (int n = 1; n <= 6; ++n) {
        QPushButton* b = f.form->pushButton(n);
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // The style's content rectangle for each of the six buttons must fit the caption's width
        // and the font's height.
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QRect text = b->fontMetrics().boundingRect(b->text());
        QVERIFY2(text.width() <= room.width() && b->fontMetrics().height() <= room.height(),
                 qPrintable(b->text()));
    }

    QGroupBox* frame = f.form->frame6();
    QStyleOptionGroupBox box;
    box.initFrom(frame);
    box.text = frame->title();
    box.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label =
        frame->style()->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel, frame);
    // The label must be at least as wide as the caption's advance and end inside the frame, so
    // Frame6's long caption is not cut.
    QVERIFY(label.width() >= frame->fontMetrics().horizontalAdvance(frame->title()));
    QVERIFY(label.right() < frame->width());

    QHeaderView* header = f.form->listView()->header();
    // The header gets its text only in Form_Load, so this check needs the load above.
    QVERIFY(header->fontMetrics().horizontalAdvance(QStringLiteral("Text File(s)")) <
            header->sectionSize(0));
}

void TestForm1::window()
{
    Fixture f;
    Form1& form = *f.form;
    // Equal minimum and maximum fix the window at 536×416, and it has a minimize button but no
    // maximize button.
    QCOMPARE(form.minimumSize(), QSize(536, 416));
    QCOMPARE(form.maximumSize(), QSize(536, 416));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pointSizeF(), 9.0);
    QVERIFY(form.font().bold());
    QVERIFY(form.autoFillBackground());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));

    form.Form_Load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    // Once shown, the frame is centred on the screen's available area to within one pixel on each
    // axis.
    QVERIFY(qAbs(form.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form.frameGeometry().center().y() - screen.center().y()) <= 1);
    QCOMPARE(form.size(), QSize(536, 416));
    QVERIFY(f.form->text2()->verticalScrollBar()->isVisible());
}

void TestForm1::startUpWithoutCompanionFiles()
{
    Fixture f;
    Form1& form = *f.form;
    // Text set before loading shows that Form_Load empties Text2, and the header is hidden until
    // then.
    form.text2()->setPlainText(QStringLiteral("design text"));
    QVERIFY(form.listView()->isHeaderHidden());

    form.Form_Load();

    QCOMPARE(form.windowTitle(), kCaption);
    QCOMPARE(Platform::applicationTitle(), kCaption);
    const QList<QSize> sizes = form.windowIcon().availableSizes();
    // The window icon must offer each of these square sizes.
    for (int s : {32, 48, 128, 256})
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
    QCOMPARE(form.text2()->toPlainText(), QString());

    ListView1* list = form.listView();
    QVERIFY(!list->isHeaderHidden());
    QCOMPARE(list->model()->columnCount(), 1);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Text File(s)"));
    // After Form_Load the single column is 467 pixels wide, as the later tests also check after
    // failed loads.
    QCOMPARE(list->columnWidth(0), 467);
    QCOMPARE(list->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names."));

    // No skin: white window and frame, the engine untouched, nothing shown.
    QVERIFY(f.skin->calls().empty());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(form.frame6()->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(form.styleSheet().isEmpty());
    QVERIFY(!form.hasCustomPointerImage());
    QVERIFY(f.services.calls.empty());
}

void TestForm1::designColoursOnAnyTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light desktop") << false;
    QTest::newRow("dark desktop") << true;
}

// The window keeps its white design whatever the desktop's theme: no light
// text on the white surface, and the frame white inside its line.
void TestForm1::designColoursOnAnyTheme()
{
    QFETCH(bool, dark);
    const QPalette desktop = QApplication::palette();
    // A dark desktop palette with light text on dark surfaces, applied before the window is built.
    if (dark) {
        QPalette night(QColor(53, 53, 53), QColor(45, 45, 45));
        night.setColor(QPalette::Base, QColor(30, 30, 30));
        night.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(night);
    }
    {
        Fixture f;
        f.form->Form_Load();
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        const QWidget* widgets[] = {f.form.get(), f.form->frame6(), f.form->listView(),
                                    f.form->findChild<QPlainTextEdit*>("Text2"),
                                    f.form->pushButton(2)};
        // Each listed widget keeps black text on white, whatever the application palette.
        for (const QWidget* w : widgets) {
            const QPalette p = w->palette();
            QCOMPARE(p.color(QPalette::Window), QColor(Qt::white));
            QCOMPARE(p.color(QPalette::WindowText), QColor(Qt::black));
            QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
            QCOMPARE(p.color(QPalette::Text), QColor(Qt::black));
            QCOMPARE(p.color(QPalette::ButtonText), QColor(Qt::black));
        }
        const QImage frame = f.form->frame6()->grab().toImage();
        // Between the frame's line and the box: the window's white.
        QCOMPARE(frame.pixelColor(8, frame.height() / 2), QColor(Qt::white));
        // The caption is drawn dark on it.
        int darkest = 255;
        const int captionHeight = f.form->frame6()->fontMetrics().height();
        // Scans the caption band in the left half of the frame for its darkest grey; below 80
        // means the caption is drawn dark.
        for (int y = 0; y < captionHeight; ++y)
            for (int x = 0; x < frame.width() / 2; ++x)
                darkest = std::min(darkest, qGray(frame.pixel(x, y)));
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
    }
    QApplication::setPalette(desktop);
}

void TestForm1::skinApplied()
{
    Fixture f;
    const QByteArray sheet = "QPushButton { color: rgb(1, 2, 3); }";
    // A skin file x\o.cjs in prog makes Form_Load use the engine.
    f.file(QStringLiteral("x\\o.cjs"), sheet);
    RecordingSkinEngine& engine = *f.skin;
    QColor windowAtLoad, frameAtLoad;
    // Records the colours at the moment the skin loads, showing the window and frame already have
    // the button face colour by then.
    engine.onCall = [&](const RecordingSkinEngine::Call& c) {
        if (c.id == RecordingSkinEngine::LoadSkinId) {
            windowAtLoad = f.form->palette().color(QPalette::Window);
            frameAtLoad = f.form->frame6()->palette().color(QPalette::Window);
        }
    };

    f.form->Form_Load();

    const QColor face = QApplication::palette().color(QPalette::Button);
    // The face must differ from white, or the checks below could not tell a change from the design
    // colour.
    QVERIFY(face != QColor(Qt::white));
    QCOMPARE(windowAtLoad, face);
    QCOMPARE(frameAtLoad, face);
    QCOMPARE(f.form->palette().color(QPalette::Window), face);
    QVERIFY(f.form->frame6()->autoFillBackground());

    const auto& calls = engine.calls();
    // The exact order of six engine calls: the first carries the skin's program path and an empty
    // string, the second is a read, and the last carries the window itself.
    QCOMPARE(calls.size(), size_t(6));
    QCOMPARE(calls[0].id, 2);
    QCOMPARE(calls[0].value.toStringList(), QStringList({"C:\\prog\\x\\o.cjs", ""}));
    QCOMPARE(calls[1].id, 1);
    QVERIFY(calls[1].isRead);
    QCOMPARE(calls[2].id, 1);
    QCOMPARE(calls[2].value.toInt(), 1);
    QCOMPARE(calls[3].id, 5);
    QCOMPARE(calls[3].value, QVariant(true));
    QCOMPARE(calls[4].id, 10);
    QCOMPARE(calls[4].value, QVariant(true));
    QCOMPARE(calls[5].id, 3);
    QCOMPARE(calls[5].value.value<void*>(), static_cast<void*>(f.form.get()));
    // The window's style sheet is the skin file's text unchanged, and no box is shown.
    QCOMPARE(f.form->styleSheet(), QString::fromUtf8(sheet));
    QVERIFY(f.services.calls.empty());
}

void TestForm1::skinThatCannotBeLoaded()
{
    Fixture f;
    f.file(QStringLiteral("x\\o.cjs"), "QWidget {}");
    // The engine refuses the file as it starts loading it.
    f.skin->onCall = [](const RecordingSkinEngine::Call& c) {
        // Throwing at the load call makes the engine refuse the file at its first step.
        if (c.id == RecordingSkinEngine::LoadSkinId)
            throw Platform::FsError(
                {Platform::ErrorNumber::PermissionDenied, Platform::Found::PermissionDenied});
    };

    f.form->Form_Load();

    const auto boxes = f.services.callsOf(Call::Kind::MessageBox);
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text, QStringLiteral("Permission denied\r\nin "
                                           "Brimwell2021/08/31.Form1.Form_Load at line 100\r\r"
                                           "Please email screenshot of this message to "
                                           "support@brimwell.example"));
    QCOMPARE(boxes[0].title, QStringLiteral("Application Error"));
    QCOMPARE(boxes[0].icon, Platform::WindowServices::Icon::Warning);
    // The rest of the skin is abandoned; start-up goes on.
    QCOMPARE(f.skin->calls().size(), size_t(1));
    QVERIFY(f.form->styleSheet().isEmpty());
    QCOMPARE(f.form->windowTitle(), kCaption);
    QCOMPARE(f.form->listView()->columnWidth(0), 467);
}

// A skin file that is no style sheet fails step 1 like one that cannot be
// read: the report, then start-up goes on without the skin.
void TestForm1::skinThatCannotBeParsed()
{
    Fixture f;
    // The unclosed brace makes the text fail to parse as a style sheet.
    f.file(QStringLiteral("x\\o.cjs"), "QPushButton { color: red; ");

    f.form->Form_Load();

    QCOMPARE(f.services.messageTexts(),
             QStringList{"Invalid file format\r\nin Brimwell2021/08/31.Form1.Form_Load at line "
                         "100\r\rPlease email screenshot of this message to "
                         "support@brimwell.example"});
    QVERIFY(f.form->styleSheet().isEmpty());
    QCOMPARE(f.form->windowTitle(), kCaption);
}

void TestForm1::unusableDriveMappingsReported_data()
{
    QTest::addColumn<QByteArray>("drives");
    QTest::addColumn<QStringList>("lines");

    // "<out>" stands for the drive's host root and is replaced before the file is written and in
    // the expected lines.
    QTest::newRow("all usable") << QByteArray("S=<out>\nZ=/\n") << QStringList();
    QTest::newRow("one relative") << QByteArray("S=<out>\nR=rel/x\n")
                                  << QStringList{"R=rel/x (not an absolute path)"};
    // One box lists every unusable entry in key order, not file order: "Drive" is last in the file
    // but first in the box.
    QTest::newRow("every kind, one box")
        << QByteArray("E=\nF=<out>/prog/file\nM=<out>/missing\nR=x\nS=<out>\nDrive=<out>\n")
        << QStringList{"Drive=<out> (not a single drive letter)", "E= (empty)",
                       "F=<out>/prog/file (not a folder)", "M=<out>/missing (no such folder)",
                       "R=x (not an absolute path)"};
    // A 300-character value is shown as its first 200 characters and an ellipsis.
    QTest::newRow("long value quoted in part")
        << "R=" + QByteArray(300, 'v') + "\n"
        << QStringList{"R=" + QString(200, u'v') + QChar(0x2026) + " (not an absolute path)"};
    // A letter given twice gets its own heading line and the note that the last value is used.
    QTest::newRow("letter given twice")
        << QByteArray("M=<out>/missing\nS=/\nS=<out>\n")
        << QStringList{"M=<out>/missing (no such folder)",
                       "These letters are given more than once in [Drives] in Quillfen.ini:",
                       "S=<out> (given twice; the last one is used)"};
}

// A [Drives] entry that names no folder is reported once, at start-up, by
// key; start-up goes on and the letter stays a missing drive.
void TestForm1::unusableDriveMappingsReported()
{
    QFETCH(QByteArray, drives);
    QFETCH(QStringList, lines);
    Fixture f;
    const QString out = f.drive.hostRoot();
    f.file(QStringLiteral("file"), "x");
    // The mapping file is written under the drive's .config folder; restart reads it and open
    // builds a window on the new environment.
    f.drive.writeFile(QStringLiteral(".config\\Quillfen.ini"),
                      "[Drives]\n" + drives.replace("<out>", out.toUtf8()));
    f.drive.restart();
    f.open();

    f.form->Form_Load();

    QStringList expected;
    if (!lines.isEmpty())
        expected << "These entries of [Drives] in Quillfen.ini name no usable folder; their "
                    "letters are missing drives:\r\n" +
                        lines.join("\r\n").replace("<out>", out) +
                        "\r\nin Brimwell2021/08/31.Form1.Form_Load at line 102\r\rPlease email "
                        "screenshot of this message to support@brimwell.example";
    QCOMPARE(f.services.messageTexts(), expected);
    QCOMPARE(f.form->windowTitle(), kCaption);
    QCOMPARE(f.form->listView()->columnWidth(0), 467);
}

void TestForm1::handCursor_data()
{
    // An empty "bytes" writes no file at all.
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("report");

    const QByteArray hand = shippedHandCursor();
    // A missing shipped cursor fails the data function, rather than making the "shipped hand" row
    // pass or fail for the wrong reason.
    QVERIFY2(!hand.isEmpty(), "HAND-M.CUR not found under BRIMWELL_SOURCE_DIR/resources");
    QTest::newRow("missing") << QByteArray() << false << QString();
    QTest::newRow("shipped hand") << hand << true << QString();
    QTest::newRow("not a picture")
        << QByteArray("just some text") << false
        << QStringLiteral("Invalid picture\r\nin Brimwell2021/08/31.Form1.Form_Load at line 108"
                          "\r\rPlease email screenshot of this message to "
                          "support@brimwell.example");
}

void TestForm1::handCursor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(QString, report);

    Fixture f;
    if (!bytes.isEmpty())
        f.file(QStringLiteral("HAND-M.CUR"), bytes);
    f.form->Form_Load();

    QCOMPARE(f.form->hasCustomPointerImage(), loaded);
    if (loaded) {
        const QCursor& hand = f.form->customPointerImage();
        // A loaded cursor is a 32×32 bitmap with its hot spot at (11, 2).
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        QCOMPARE(hand.pixmap().size(), QSize(32, 32));
        QCOMPARE(hand.hotSpot(), QPoint(11, 2)); // the index finger's tip
    }
    QCOMPARE(f.services.messageTexts(), report.isEmpty() ? QStringList() : QStringList{report});
    // Loading the cursor, or failing to, leaves Text2 empty.
    QCOMPARE(f.form->text2()->toPlainText(), QString());
}

void TestForm1::homePageVisit_data()
{
    QTest::addColumn<int>("draw");
    QTest::addColumn<bool>("visits");
    // Rows 1, 6, 7, 8 and 100; only 7 is expected to open the home page.
    for (int d : {1, 6, 7, 8, 100})
        QTest::addRow("draw %d", d) << d << (d == 7);
}

void TestForm1::homePageVisit()
{
    QFETCH(int, draw);
    QFETCH(bool, visits);
    Fixture f;
    f.draw = draw;
    f.form->Form_Load();
    const auto opens = f.services.callsOf(Call::Kind::ShellOpen);
    QCOMPARE(opens.size(), size_t(visits ? 1 : 0));
    if (visits)
        QCOMPARE(opens[0].target, QStringLiteral("https://brimwell.example/"));
    // The home page is opened through ShellOpen only, never as a shell command.
    QVERIFY(f.services.callsOf(Call::Kind::ShellCommand).empty());
}

void TestForm1::pointerPolicy_data()
{
    QTest::addColumn<bool>("withHand");
    QTest::addRow("hand cursor file") << true;
    QTest::addRow("no hand cursor file") << false;
}

void TestForm1::pointerPolicy()
{
    QFETCH(bool, withHand);
    Fixture f;
    if (withHand)
        f.file(QStringLiteral("HAND-M.CUR"), shippedHandCursor());
    Form1& form = *f.form;
    form.Form_Load();
    QCOMPARE(form.hasCustomPointerImage(), withHand);
    // Over a button the pointer is the custom one: a bitmap when the cursor file loaded, otherwise
    // the plain arrow.
    const Qt::CursorShape hand = withHand ? Qt::BitmapCursor : Qt::ArrowCursor;

    QWidget* const resets[] = {&form, form.frame6(), form.text2()->viewport(),
                               form.listView()->viewport()};
    // For each of the six buttons and each of four surfaces, moving onto the button sets Custom
    // and moving onto the surface sets Default again.
    for (int n = 1; n <= 6; ++n) {
        for (QWidget* surface : resets) {
            QPushButton* button = form.pushButton(n);
            sendMove(button);
            QCOMPARE(form.pointer(), Form1::Pointer::Custom);
            QCOMPARE(button->cursor().shape(), hand);

            sendMove(surface);
            QVERIFY2(form.pointer() == Form1::Pointer::Default, qPrintable(surface->objectName()));
            // Leaving a button gives it back the arrow, and Text2's viewport never takes the hand.
            QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(form.text2()->viewport()->cursor().shape(), Qt::ArrowCursor);
        }
    }
}

void TestForm1::busyMarkKeepsTheHourglass()
{
    Fixture f;
    f.file(QStringLiteral("HAND-M.CUR"), shippedHandCursor());
    Form1& form = *f.form;
    form.Form_Load();
    form.setBusyMark(true);
    QVERIFY(form.isBusyMarked());

    // The list mixes buttons and surfaces, so the busy mark is shown to win over both the Custom
    // and the Default pointer.
    QWidget* const everywhere[] = {form.pushButton(1),         &form,
                                   form.pushButton(6),         form.frame6(),
                                   form.pushButton(3),         form.text2()->viewport(),
                                   form.listView()->viewport()};
    for (QWidget* w : everywhere) {
        sendMove(w);
        QCOMPARE(form.pointer(), Form1::Pointer::Busy);
        QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(form.pushButton(2)->cursor().shape(), Qt::WaitCursor);
        QCOMPARE(form.text2()->viewport()->cursor().shape(), Qt::WaitCursor);
    }

    form.setBusyMark(false);
    QVERIFY(!form.isBusyMarked());
    // Clearing the mark restores the arrow at once; the next move over a button gives the custom
    // pointer again.
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    sendMove(form.pushButton(4));
    QCOMPARE(form.pointer(), Form1::Pointer::Custom);
}

void TestForm1::buttonsRunTheirHandlers()
{
    Fixture f;
    Form1& form = *f.form;
    form.Form_Load();

    form.pushButton(1)->click(); // Help; its question answered No
    QVERIFY(!f.services.messageTexts().isEmpty());
    // The first box of the Help button is the help text; with its question answered No, nothing is
    // opened.
    QCOMPARE(f.services.messageTexts().first(), Core::helpMessageText());
    QVERIFY(f.services.callsOf(Call::Kind::ShellOpen).empty());

    f.services.clear();
    form.pushButton(2)->click(); // an empty list creates nothing
    // An empty list still ends with the "Done." box.
    QVERIFY(f.services.messageTexts().contains(QStringLiteral("Done.")));

    form.inputList()->append(QStringLiteral("C:\\a.txt"));
    form.inputList()->append(QStringLiteral("C:\\b.txt"));
    form.setBusyMark(true);
    // The Clear List button does nothing while the busy mark is set, so both entries stay.
    form.pushButton(5)->click();
    QCOMPARE(form.inputList()->count(), 2); // not while busy
    form.setBusyMark(false);
    form.pushButton(5)->click();
    QCOMPARE(form.inputList()->count(), 0);
}

void TestForm1::closingRunsTheCloseAction()
{
    Fixture f;
    f.form->Form_Load();
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->inputList()->append(QStringLiteral("C:\\a.txt"));
    // Closing a window whose list is not empty asks nothing and calls the close action exactly
    // once.
    QVERIFY(f.form->close());
    QCOMPARE(f.closes, 1);
    QVERIFY(f.services.calls.empty()); // no question, nothing saved
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
