/*
 * Builds and runs the program's main window: six buttons, the list of input files and a read-only
 * preview of the selected file, all placed in twips, plus keyboard shortcuts. Form_Load performs
 * the start-up steps under an error trap that labels each failure with its step. The button
 * handlers add files to the shared list model, create folders with a progress window, or undo the
 * last run. The window keeps a pointer state (default, busy or custom hand), which mouse moves
 * switch through an event filter and the list view. The run state m_run is shared by the run, the
 * plan window and undo, so none of them starts while another waits in a box.
 */
#include "shell/form1.h"

#include "core/creation_run.h"
#include "core/drive_map_report.h"
#include "core/error_trap.h"
#include "core/help_message.h"
#include "core/product.h"
#include "core/progress_text.h"
#include "core/run_plan.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "inputlist/view/list_view1.h"
#include "platform/environment.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "platform/ui/cursor_file.h"
#include "platform/ui/enter_presses_button.h"
#include "platform/ui/focus_ring.h"
#include "platform/ui/twips.h"
#include "platform/window_services.h"
#include "shell/app_icon.h"
#include "shell/application_title.h"
#include "shell/plan_window.h"
#include "shell/progress_services.h"
#include "shell/sample_files.h"
#include "shell/window_look.h"
#include "undo/recorded_run.h"
#include "undo/undo_last_run.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTime>

#include <random>

using Platform::twipsRect;

namespace {

// A fresh generator seeded from the time of day, one draw from 1 to 100.
int timeSeededDraw()
{
    // The generator is seeded from the milliseconds since midnight, and a fresh one is made on
    // each call.
    std::mt19937 generator(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));
    return std::uniform_int_distribution<int>(1, 100)(generator);
}

// Where the window's error reports say they happened: the window and the
// handler, as the user has always seen them.
QString at(const char* handler)
{
    // For example, at("Form_Load") gives "Form1.Form_Load".
    return QLatin1String("Form1.") + QLatin1String(handler);
}

// The start-up's steps, by the labels its error reports show.
enum class LoadStep {
    // These numbers are the labels the error reports show. Three Form_Load steps share
    // SetTitleAndIcon and two share FirstStartSteps.
    SetUpSkin = 100,
    CheckDriveMap = 102,
    SetTitleAndIcon = 104,
    TestCursorFile = 106,
    LoadCursor = 108,
    FirstStartSteps = 110,
    ClearPreview = 128,
    ShowColumn = 130,
    SizeColumn = 132,
};

// Screen readers take the window for a window (a "frame" on the desktop's
// accessibility bus), not for a filler panel, which is what a plain widget
// reports.
QAccessibleInterface* windowAsFrame(const QString& className, QObject* object)
{
    // Only an object of class Form1 gets the window role. Returning nullptr leaves every other
    // class to Qt's other factories.
    if (className == QLatin1String("Form1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

QFont arial(qreal points)
{
    // Bold Arial at the given point size. The window and the list use 9 points, and the buttons
    // use 11.25.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace

// A null draw falls back to timeSeededDraw. The skin engine starts as a SkinEngine on the same
// environment, and setSkinEngine can replace it before Form_Load.
Form1::Form1(std::shared_ptr<const Platform::Environment> env, Platform::WindowServices& services,
             DrawSource draw, CloseAction closeAction, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_services(services),
      m_draw(draw ? std::move(draw) : DrawSource(timeSeededDraw)),
      m_closeAction(std::move(closeAction)),
      m_programFolder(QCoreApplication::applicationDirPath()),
      m_skinFramework(std::make_unique<Platform::SkinEngine>(m_env))
{
    // The static's one-time initialisation installs the factory once per process, however many
    // windows are built.
    static const bool accessibleAsFrame = [] {
        QAccessible::installFactory(windowAsFrame);
        return true;
    }();
    Q_UNUSED(accessibleAsFrame);
    setObjectName(QStringLiteral("Form1"));
    // Placeholder until Form_Load sets the product name.
    setWindowTitle(QStringLiteral("Form1"));
    // The window keeps its title bar, system menu, minimize and close buttons, but gets no
    // maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // 8040 by 6240 twips comes to 536 by 416 pixels.
    setFixedSize(Platform::twipsToPixels(8040), Platform::twipsToPixels(6240));
    setFont(arial(9));
    setPalette(Shell::designPalette());
    setAutoFillBackground(true);
    setMouseTracking(true);
    buildControls();
    // m_listView only exists once buildControls has run, so the folder is handed to it here.
    m_listView->setProgramFolder(m_programFolder);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    // The model comes first because the list view and every handler use it.
    m_list = new InputList::Model(this);
    // Buttons and the list view come before the shortcuts and actions, because buildShortcuts
    // writes the buttons' tooltips and buildActions adds entries to the list view's menu.
    buildButtons();
    buildListView();
    buildPreview();
    buildShortcuts();
    buildActions();
    // Tab order and pointer watching need every control to exist, so they run last.
    setTabOrderAsDesigned();
    watchPointerMoves();
    Platform::showFocusRing(this);
}

void Form1::buildButtons()
{
    static const char* const captions[6] = {
        "Help",
        "Start Creating Folders",
        "Add All Text File(s) In Folder",
        "Add Text File(s)",
        "Clear List",
        "Load Sample/Example Files",
    };
    // Positions are given in twips. For example, the Help button's 120, 120, 7800, 405 becomes 8,
    // 8, 520, 27 in pixels.
    static const QRect places[6] = {
        twipsRect(120, 120, 7800, 405),   twipsRect(120, 5715, 7800, 405),
        twipsRect(4080, 3250, 3840, 405), twipsRect(120, 3250, 3840, 405),
        twipsRect(120, 3760, 3840, 405),  twipsRect(4080, 3760, 3840, 405),
    };
    for (int i = 0; i < 6; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("PushButton%1").arg(i + 1));
        button->setGeometry(places[i]);
        button->setFont(arial(11.25));
        // With autoDefault off, no button takes Enter as the window's default.
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
        Platform::pressOnEnter(button);
        // m_buttons[i] holds PushButton i+1; pushButton(number) maps back from the number.
        m_buttons[size_t(i)] = button;
    }
    connect(m_buttons[0], &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(m_buttons[1], &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(m_buttons[2], &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(m_buttons[3], &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(m_buttons[4], &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(m_buttons[5], &QPushButton::clicked, this, &Form1::PushButton6_Click);
}

void Form1::buildListView()
{
    m_listView = new ListView1(runContext(), m_list, m_services, this);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_listView->setGeometry(twipsRect(120, 630, 7800, 2535));
    m_listView->setFont(arial(9));
    m_listView->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove "
                                          "it. Move | line to right and out of window to reveal "
                                          "full names."));
    m_listView->setAccessibleName(QStringLiteral("List files"));
    m_listView->setAccessibleDescription(
        QStringLiteral("The text files whose lines name the folders to create, in the order they "
                       "are read. Drop files here; Delete or a double-click removes the selected "
                       "file; selecting one shows below how it is read."));
    // The column is added by the start-up.
    m_listView->setHeaderHidden(true);
    // The list view asks the window whether the busy mark is shown. It hands its folder walks to
    // walkWithProgress, so they get the same progress window as button 3.
    m_listView->setBusyQuery([this] { return isBusyMarked(); });
    m_listView->setWalkRunner([this](const ListView1::WalkWork& work) { walkWithProgress(work); });
    // Moves over the list reset the pointer, just as moves over the window's own surface do.
    connect(m_listView, &ListView1::pointerMoved, this, &Form1::pointerReset);
}

// The frame and the box inside it that shows how the selected file is read.
void Form1::buildPreview()
{
    m_frame6 = new QGroupBox(
        QStringLiteral("Click on file above - This is how your file appears to this software"),
        this);
    m_frame6->setObjectName(QStringLiteral("Frame6"));
    m_frame6->setGeometry(twipsRect(120, 4260, 7800, 1335));
    Shell::drawFrameOnBackground(m_frame6);
    m_frame6->setAccessibleName(QStringLiteral("Preview"));
    m_frame6->setAccessibleDescription(m_frame6->title());

    m_text2 = new QPlainTextEdit(m_frame6);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setGeometry(twipsRect(240, 300, 7320, 855));
    m_text2->setReadOnly(true);
    m_text2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text2->setTabChangesFocus(true);
    m_text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This placeholder stays until Form_Load's ClearPreview step empties the box.
    m_text2->setPlainText(QStringLiteral("Text2"));
    m_text2->setAccessibleName(QStringLiteral("How the selected list file is read"));
    // Each preview text the list view sends replaces the box's whole content.
    connect(m_listView, &ListView1::previewText, m_text2, &QPlainTextEdit::setPlainText);
}

// The keyboard reaches every button's work from anywhere in the window; the
// button's tooltip names its keys.
void Form1::buildShortcuts()
{
    // button is the number of the button whose tooltip names these keys; 0 means the keys have no
    // button of their own.
    struct Keys {
        QKeySequence keys;
        int button; // 0: none
        std::function<void()> act;
    };
    // Ctrl+Return and the keypad's Ctrl+Enter both start the run, but only Ctrl+Return is named in
    // button 2's tooltip.
    const Keys all[] = {
        {QKeySequence(Qt::Key_F1), 1, [this] { PushButton1_Click(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_O), 4, [this] { PushButton4_Click(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), 3, [this] { PushButton3_Click(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), 2, [this] { PushButton2_Click(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), 0, [this] { PushButton2_Click(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), 0, [this] { close(); }},
    };
    for (const Keys& k : all) {
        auto* shortcut = new QShortcut(k.keys, this);
        connect(shortcut, &QShortcut::activated, this, k.act);
        if (k.button) {
            QPushButton* b = pushButton(k.button);
            // For example, the Help button's tooltip becomes "Help (F1)".
            b->setToolTip(b->text() + QLatin1String(" (") +
                          k.keys.toString(QKeySequence::NativeText) + u')');
        }
    }
}

// The window's commands beyond its buttons; the list's context menu shows
// them, their keys work anywhere in the window.
void Form1::buildActions()
{
    m_undoAction = new QAction(QStringLiteral("Undo Last Run\u2026"), this);
    m_undoAction->setObjectName(QStringLiteral("UndoLastRun"));
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The action belongs to the window and has window context, so Ctrl+Z works from any control in
    // it.
    m_undoAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_undoAction, &QAction::triggered, this, &Form1::UndoLastRun_Click);
    addAction(m_undoAction);
    // The entries are rebuilt each time the menu asks. Both are disabled while m_run is busy, and
    // the undo entry shows the action's current text and key.
    m_listView->setMoreMenuEntries([this] {
        return std::vector<ListMenuEntry>{{QStringLiteral("Show Folders\u2026"), !m_run.isBusy(),
                                           [this] { ShowFolders_Click(); }, QKeySequence()},
                                          {m_undoAction->text(), !m_run.isBusy(),
                                           [this] { UndoLastRun_Click(); },
                                           m_undoAction->shortcut()}};
    });
}

void Form1::setTabOrderAsDesigned()
{
    // The list first, the sample button last.
    QWidget* const order[] = {m_listView,   m_buttons[0], m_buttons[3], m_buttons[2], m_buttons[1],
                              m_buttons[4], m_frame6,     m_text2,      m_buttons[5]};
    // Links order[i] to order[i+1], so the nine controls get eight links, from the list to the
    // sample button.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The list starts with the focus.
    m_listView->setFocus();
}

// Pointer policy: each control reports its own moves (mouse tracking) and
// keeps them from reaching the window, whose surface resets.
void Form1::watchPointerMoves()
{
    // The text box's viewport, not the box itself, receives mouse moves, so the filter goes on the
    // viewport.
    QWidget* const watched[] = {m_buttons[0], m_buttons[1], m_buttons[2], m_buttons[3],
                                m_buttons[4], m_buttons[5], m_frame6,     m_text2->viewport()};
    for (QWidget* w : watched) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The box shows the window's pointer, not a text cursor of its own.
    m_text2->viewport()->unsetCursor();
    // WA_NoMousePropagation stops unhandled moves over these controls from reaching
    // Form1::mouseMoveEvent. Otherwise that handler would reset the pointer over a button.
    for (QWidget* w : {static_cast<QWidget*>(m_listView), static_cast<QWidget*>(m_frame6),
                       static_cast<QWidget*>(m_text2)})
        w->setAttribute(Qt::WA_NoMousePropagation);
    for (QPushButton* b : m_buttons)
        b->setAttribute(Qt::WA_NoMousePropagation);
}

void Form1::setProgramFolder(const QString& hostFolder)
{
    m_programFolder = hostFolder;
    m_listView->setProgramFolder(hostFolder);
}

void Form1::setCallPolicy(const Concurrency::CallPolicy& policy)
{
    m_calls = policy;
    m_listView->setCallPolicy(policy);
}

void Form1::setSkinEngine(std::unique_ptr<Platform::SkinEngine> engine)
{
    m_skinFramework = std::move(engine);
}

QString Form1::programPath() const
{
    // Converts to program notation and drops trailing backslashes so file names can be appended:
    // "C:\Prog\" becomes "C:\Prog".
    QString path = Platform::fromHostPath(*m_env, m_programFolder);
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

QPushButton* Form1::pushButton(int number) const
{
    // Numbers are 1-based; any number outside 1 to 6 gives nullptr.
    return number >= 1 && number <= 6 ? m_buttons[size_t(number - 1)] : nullptr;
}

void Form1::Form_Load()
{
    using Step = LoadStep;
    // Every step below runs under this trap, which reports a failure under "Form1.Form_Load" with
    // the step's label.
    Core::ErrorTrap trap(m_services, at("Form_Load"));
    const QString name = QString::fromUtf16(Core::kProductName);

    trap.step(Step::SetUpSkin, [&] { skinSetUp(); });
    // A mapping that names no folder leaves its letter a missing drive; say
    // so once here rather than as "Path not found" later in a run.
    QString driveMap;
    // Only a non-empty report is shown. It goes through the trap under label 102.
    trap.step(Step::CheckDriveMap, [&] { driveMap = Core::driveMapReport(m_env->drives()); });
    if (!driveMap.isEmpty())
        trap.report(driveMap, int(Step::CheckDriveMap));
    trap.step(Step::SetTitleAndIcon, [&] { setWindowTitle(name); });
    trap.step(Step::SetTitleAndIcon, [&] { setWindowIcon(Shell::applicationIcon()); });
    trap.step(Step::SetTitleAndIcon,
              [&] { Platform::setApplicationTitle(Shell::shortenedTitle(name)); });

    const QString folder = programPath();
    // Program notation: a folder "C:\Prog" gives "C:\Prog\HAND-M.CUR".
    const QString cursorPath = folder + QLatin1String("\\HAND-M.CUR");
    // A failed test lets the step it guards run.
    if (trap.test(Step::TestCursorFile, Core::Failure::CountsAsYes,
                  [&] { return !folder.isEmpty() && Platform::Fs::exists(*m_env, cursorPath); })) {
        // This runs when the file exists, and also when the test itself fails (CountsAsYes). An
        // empty program folder makes the test answer no.
        trap.step(Step::LoadCursor, [&] {
            m_handCursor = Platform::loadCursorFile(*m_env, cursorPath);
            m_hasHandCursor = true;
            // showPointer puts the hand up at once if the pointer is already in the Custom state.
            showPointer();
        });
    }

    trap.step(Step::FirstStartSteps, [&] {
        // The draw is 7 about one time in a hundred, and only then is the home page opened. A test
        // can pass in its own draw.
        if (m_draw() == 7)
            m_services.shellOpen(QString::fromUtf16(Core::kHomePageAddress));
    });
    trap.step(Step::FirstStartSteps, [&] { runFirstRunSampleStep(); });

    // Clears the "Text2" placeholder.
    trap.step(Step::ClearPreview, [&] { m_text2->setPlainText(QString()); });
    // The model heads its one column "Text File(s)"; showing the header
    // adds it to the view.
    trap.step(Step::ShowColumn, [&] { m_listView->setHeaderHidden(false); });
    // 7000 twips rounds to 467 pixels.
    trap.step(Step::SizeColumn,
              [&] { m_listView->setColumnWidth(0, Platform::twipsToPixels(7000)); });
}

void Form1::skinSetUp()
{
    const QString folder = programPath();
    // With no program folder, or no regular file x\o.cjs under it, the window keeps its default
    // look.
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1String("\\x\\o.cjs");
    if (!Platform::Fs::isRegularFile(*m_env, path))
        return;

    // The window and the frame take the application's button colour as their background before the
    // skin sheet is applied.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QPalette face = palette();
    face.setColor(QPalette::Window, buttonFace);
    setPalette(face);
    QPalette frameFace = m_frame6->palette();
    frameFace.setColor(QPalette::Window, buttonFace);
    m_frame6->setPalette(frameFace);
    m_frame6->setAutoFillBackground(true);

    // loadSkin throws if the file cannot be read or parsed. The palettes above are already changed
    // at that point, and the option word and the window's sheet are left as they were.
    m_skinFramework->loadSkin(path, QString());
    // Sets bit 1 of the option word and keeps the other bits.
    m_skinFramework->setOptionWord(m_skinFramework->optionWord() | 1);
    m_skinFramework->setOption(5, true);
    m_skinFramework->setOption(10, true);
    m_skinFramework->applyWindow(this);
}

void Form1::runFirstRunSampleStep()
{
    const QString folder = programPath();
    // This step is skipped when the program folder is unknown.
    if (!folder.isEmpty())
        Shell::runFirstRunSampleStep(*m_env, folder, m_services);
}

void Form1::setBusyMark(bool busy)
{
    // While the busy mark is set, pointerHandStep and pointerReset return early, so mouse moves
    // cannot clear it.
    m_pointer = busy ? Pointer::Busy : Pointer::Default;
    showPointer();
}

void Form1::pointerHandStep()
{
    if (isBusyMarked())
        return;
    // A move over a button shows the hand cursor.
    m_pointer = Pointer::Custom;
    showPointer();
}

void Form1::pointerReset()
{
    if (isBusyMarked())
        return;
    // A move over the window's surface, the preview or the list goes back to the arrow.
    m_pointer = Pointer::Default;
    showPointer();
}

void Form1::showPointer()
{
    switch (m_pointer) {
    case Pointer::Busy:
        setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        // If no hand cursor was loaded, the Custom state shows the arrow.
        if (m_hasHandCursor)
            setCursor(m_handCursor);
        else
            setCursor(Qt::ArrowCursor);
        break;
    case Pointer::Default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over the window's own surface reach here and reset the pointer. Controls with
    // WA_NoMousePropagation keep their moves from getting here.
    pointerReset();
    QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        for (QPushButton* b : m_buttons) {
            if (watched == b) {
                pointerHandStep();
                // Returning false still lets the button receive the move.
                return false;
            }
        }
        // Moves over the preview frame or the text viewport reset the pointer. Moves over the list
        // arrive through pointerMoved instead.
        if (watched == m_frame6 || watched == m_text2->viewport())
            pointerReset();
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::showEvent(QShowEvent* event)
{
    // The window is centred on its first show only, so a later show keeps the position the user
    // gave it.
    if (!m_placed) {
        m_placed = true;
        // The outer window, frame included where the frame is known yet.
        if (const QScreen* s = screen()) {
            QRect outer = frameGeometry();
            // availableGeometry leaves out the desktop's panels, so the window is centred in the
            // usable area.
            outer.moveCenter(s->availableGeometry().center());
            move(outer.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Nothing is saved and nothing still running is waited for.
    if (m_closeAction)
        m_closeAction();
    // The close is always accepted.
    event->accept();
}

void Form1::PushButton1_Click()
{
    Core::showHelpMessage(m_services, at("PushButton1_Click"));
}

void Form1::PushButton2_Click()
{
    // A long run shows its progress and can be stopped; its boxes close that
    // window first.
    Shell::ProgressWindow progress(this, QStringLiteral("Creating Folders"), m_services,
                                   m_progressTiming);
    Shell::ProgressServices services(m_services, progress);
    // The hook, the progress window and the services all live in this stack frame and last until
    // the run returns. The hook's lambdas refer to them by reference.
    Core::RunProgress hook;
    // tick is given a lambda rather than a string, so it decides whether to build the text.
    hook.update = [&](const Core::RunCounts& c) {
        progress.tick([&] { return Core::runProgressText(c); });
    };
    // The run polls this to learn whether Stop was pressed.
    hook.stopRequested = [&] { return progress.stopRequested(); };
    // The run shows the help message as this window's "Help" button does.
    // Every folder it makes is recorded as it goes, so that it can be undone.
    const Undo::RecordedRun run =
        Undo::runRecorded(runContext(), m_list->entries(), services, m_run, at("PushButton2_Click"),
                          at("PushButton1_Click"), &hook);
    // The folders are made; only the way back is lost, and the user is told.
    if (run.recordProblem)
        m_services.messageBox(
            QStringLiteral("This run cannot be undone: %1").arg(run.recordProblem->text()),
            Platform::WindowServices::Buttons::Ok, Platform::WindowServices::Icon::Warning);
}

void Form1::PushButton3_Click()
{
    // The walk gets the progress window's services, and setBusyMark shows the busy pointer while
    // it runs.
    walkWithProgress(
        [this](const AddFolder::WalkProgress* progress, Platform::WindowServices& services) {
            InputList::addAllInFolder(
                runContext(), *m_list, services, this, [this](bool busy) { setBusyMark(busy); },
                at("PushButton3_Click"), progress);
        });
}

// Shared by button 3 and the list view's walks. It wraps the work in an "Adding Files" progress
// window and passes it a hook that reports the folder and file counts and Stop.
void Form1::walkWithProgress(
    const std::function<void(const AddFolder::WalkProgress*, Platform::WindowServices&)>& work)
{
    Shell::ProgressWindow progress(this, QStringLiteral("Adding Files"), m_services,
                                   m_progressTiming);
    Shell::ProgressServices services(m_services, progress);
    const AddFolder::WalkProgress hook{
        [&](qint64 folders, qint64 files) {
            progress.tick([&] { return Core::walkProgressText(folders, files); });
        },
        [&] { return progress.stopRequested(); }};
    // The work runs synchronously. The hook refers to locals here by reference, so the work must
    // not keep it after it returns.
    work(&hook, services);
}

void Form1::PushButton4_Click()
{
    InputList::addFilesByDialog(*m_env, *m_list, m_services, this, at("PushButton4_Click"));
}

// The two one-step handlers; their one label is 100.
void Form1::PushButton5_Click()
{
    Core::ErrorTrap trap(m_services, at("PushButton5_Click"));
    // A failure to clear the list is reported under label 100.
    trap.step(100, [&] { m_listView->clearList(); });
}

void Form1::PushButton6_Click()
{
    Core::ErrorTrap trap(m_services, at("PushButton6_Click"));
    // programPath() can be "" here, and it is passed to LoadSampleFiles as it is.
    trap.step(100, [&] { Shell::LoadSampleFiles(*m_env, *m_list, programPath(), m_services); });
}

void Form1::ShowFolders_Click()
{
    // Not while a run waits in one of its boxes: the plan would see half of it.
    if (m_run.isBusy())
        return;
    // The wait cursor covers planRun, which computes the whole plan before the window is built.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto* window = new PlanWindow(Core::planRun(runContext(), m_list->entries()), this);
    QGuiApplication::restoreOverrideCursor();
    // The window is deleted when closed. As it is window-modal, it blocks Form1 but not other
    // windows.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->open();
}

void Form1::UndoLastRun_Click()
{
    // Not while a run (or another undo) waits in one of its boxes.
    if (m_run.isBusy())
        return;
    // m_run stays busy for the whole undo, so a second undo, Show Folders and the list menu
    // entries stay off while its boxes are open.
    m_run.markBusy();
    // A run of many folders, or one on a slow share, takes a while to undo:
    // the same progress window as the run's, and Stop.
    Shell::ProgressWindow progress(this, QStringLiteral("Removing Folders"), m_services,
                                   m_progressTiming);
    Shell::ProgressServices services(m_services, progress);
    const Undo::RemovalProgress hook{[&](qsizetype done, qsizetype total) {
                                         progress.tick(
                                             [&] { return Core::undoProgressText(done, total); });
                                     },
                                     [&] { return progress.stopRequested(); }};
    // The trap reports through the progress services, so an undo error box goes through the same
    // services as the undo's own boxes.
    Core::ErrorTrap trap(services, at("UndoLastRun_Click"));
    trap.step(100, [&] { Undo::undoLastRun(runContext(), services, Undo::UndoAsk::Ask, &hook); });
    // Cleared once the trapped step returns, so the next run or undo can start.
    m_run.clearBusy();
}
