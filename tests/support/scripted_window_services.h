#pragma once

#include "platform/window_services.h"

#include <deque>
#include <functional>
#include <vector>

namespace Platform {

// A window services double for tests and benchmarks: records every call and
// answers from queues. An empty queue answers like a user who cancels
// (No, "", cancelled dialog).
class ScriptedWindowServices : public WindowServices {
public:
    struct Call {
        enum class Kind {
            MessageBox,
            InputBox,
            FileDialog,
            BrowseForFolder,
            ShellOpen,
            ShellCommand,
            OpenFile,
            ShowInFolder
        };
        Kind kind{};
        QString text; // message text, input prompt, browser prompt
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        QString title;      // as passed ("" when none)
        QString shownTitle; // what the box shows: the title or the application title
        QString proposed;   // input box field, browser start folder
        QString target;     // shell open target, shell command program, file opened or shown
        QStringList arguments;
        FileDialogSettings fileDialog;
        QWidget* owner = nullptr;
        Answer answer = Answer::Ok;
    };

    std::vector<Call> calls;
    std::deque<Answer> answers;               // for Yes/No boxes
    std::deque<QString> inputs;               // for input boxes
    std::deque<FileDialogResult> fileResults; // for file dialogs
    std::deque<QString> folders;              // for the folder browser
    QPoint cursor;                            // what cursorPos answers
    int processEventsCount = 0;
    std::function<void()> onProcessEvents;         // runs at each processEvents
    std::function<void(const Call&)> onMessageBox; // runs when a box is shown

    Answer messageBox(const QString& text, Buttons buttons, Icon icon,
                      const QString& title) override;
    QString inputBox(const QString& prompt, const QString& proposed) override;
    FileDialogResult openFileDialog(QWidget* owner, const FileDialogSettings& settings) override;
    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& startFolder) override;
    void shellOpen(const QString& target) override;
    void openFile(const QString& path) override;
    void showInFolder(const QString& path) override;
    void shellCommand(const QString& program, const QStringList& arguments) override;
    void processEvents() override;
    QPoint cursorPos() override { return cursor; }

    // The texts of all message boxes shown, in order.
    QStringList messageTexts() const;
    std::vector<Call> callsOf(Call::Kind kind) const;
    void clear();
};

} // namespace Platform
