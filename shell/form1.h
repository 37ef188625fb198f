#pragma once

#include "core/creation_run.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"
#include "platform/ui/skin_engine.h"
#include "shell/progress_window.h"

#include <QCursor>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace AddFolder {
struct WalkProgress;
}
namespace InputList {
class Model;
}
class ListView1;
class QAction;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
namespace Platform {
class WindowServices;
}

// The main window: the input list, its buttons and the preview box. The
// process lives as long as this window: closing it ends the process.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // A number from 1 to 100; one start in a hundred visits the home page.
    using DrawSource = std::function<int()>;
    // What closing the window does; the program ends the process at once.
    using CloseAction = std::function<void()>;

    // Paths translate with `env`, read once at start. An empty draw source
    // draws from a generator seeded from the time of day.
    Form1(std::shared_ptr<const Platform::Environment> env, Platform::WindowServices& services,
          DrawSource draw = {}, CloseAction closeAction = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // The host folder that holds the program's companion files (x/o.cjs,
    // HAND-M.CUR, drag.ico); the program file's folder unless changed.
    void setProgramFolder(const QString& hostFolder);
    // The skin engine the start-up loads the skin with; a plain one unless
    // replaced before Form_Load.
    void setSkinEngine(std::unique_ptr<Platform::SkinEngine> engine);
    // When the progress window of a run or a folder walk opens and how often
    // it is brought up to date.
    void setProgressTiming(const Shell::ProgressTiming& timing) { m_progressTiming = timing; }
    // How runs, plans, undos and walks spread their calls over threads.
    void setCallPolicy(const Concurrency::CallPolicy& policy);

    // The start-up sequence, run once before the window is first shown.
    void Form_Load();

    // The window's pointer and its policy. Busy is the hourglass that
    // "Add All Text File(s) In Folder" shows while it works.
    enum class Pointer { Default, Busy, Custom };
    Pointer pointer() const { return m_pointer; }
    void setBusyMark(bool busy);
    bool isBusyMarked() const { return m_pointer == Pointer::Busy; }
    // Over a push button: the custom pointer unless busy.
    void pointerHandStep();
    // Over the window's surface, the frame, the box or the list: the
    // default pointer unless busy.
    void pointerReset();
    // Set at start-up from HAND-M.CUR, when that file is there.
    bool hasCustomPointerImage() const { return m_hasHandCursor; }
    const QCursor& customPointerImage() const { return m_handCursor; }

    // The controls, numbered as their names (PushButton1 .. PushButton6).
    QPushButton* pushButton(int number) const;
    ListView1* listView() const { return m_listView; }
    QGroupBox* frame6() const { return m_frame6; }
    QPlainTextEdit* text2() const { return m_text2; }
    InputList::Model* inputList() const { return m_list; }
    // "Undo Last Run…": in the list's context menu, Ctrl+Z in the window.
    QAction* undoAction() const { return m_undoAction; }

public slots:
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    // "Show Folders…": the plan of a run of the list, in a window of its own.
    void ShowFolders_Click();
    void UndoLastRun_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, built in these steps.
    void buildControls();
    void buildButtons();
    void buildListView();
    void buildPreview();
    void buildShortcuts();
    void buildActions();
    void setTabOrderAsDesigned();
    void watchPointerMoves();
    void skinSetUp();
    // Step 8 of the start-up: the first-run sample step, label 110.
    void runFirstRunSampleStep();
    // The program's folder in program notation, without a trailing
    // backslash; "" when the host folder cannot be expressed.
    QString programPath() const;
    void showPointer();
    // What a run, plan, undo or walk started from the window works with.
    Core::RunContext runContext() const { return {*m_env, m_folders, m_calls}; }
    // Runs a folder walk with the "Adding Files" progress window.
    void walkWithProgress(
        const std::function<void(const AddFolder::WalkProgress*, Platform::WindowServices&)>& work);

    std::shared_ptr<const Platform::Environment> m_env;
    // The host's own folder creation; what runs record or pretend is built
    // over it for each run.
    mutable Platform::HostFolderMaker m_folders;
    Concurrency::CallPolicy m_calls;
    Platform::WindowServices& m_services;
    DrawSource m_draw;
    CloseAction m_closeAction;
    QString m_programFolder;

    InputList::Model* m_list = nullptr;
    std::array<QPushButton*, 6> m_buttons{};
    ListView1* m_listView = nullptr;
    QGroupBox* m_frame6 = nullptr;
    QPlainTextEdit* m_text2 = nullptr;
    QAction* m_undoAction = nullptr;
    std::unique_ptr<Platform::SkinEngine> m_skinFramework;

    Pointer m_pointer = Pointer::Default;
    QCursor m_handCursor;
    bool m_hasHandCursor = false;
    bool m_placed = false;
    // Keeps a second "Start Creating Folders" from starting while one runs.
    Core::RunGuard m_run;
    Shell::ProgressTiming m_progressTiming;
};
