#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace Platform {

// The window system's dialogs and shell requests, behind one interface so
// the logic can run under a scripted double in tests.
class WindowServices {
public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Warning };
    enum class Answer { Ok, Yes, No };

    struct FileDialogSettings {
        QString title;
        QString filter; // "All Files (*.*)|*.*|"
        bool multiSelect = false;
    };
    struct FileDialogResult {
        // "" (cancelled), one full path, or the folder followed by NUL and a
        // name for each chosen file; program notation.
        QString fileName;
        bool tooManyFiles = false; // the selection could not be handed over whole
    };

    virtual ~WindowServices() = default;

    // Modal. An empty title shows the application title. Line breaks may be
    // CR, LF or CR LF.
    virtual Answer messageBox(const QString& text, Buttons buttons = Buttons::Ok,
                              Icon icon = Icon::None, const QString& title = QString()) = 0;
    // Modal; the field's text on OK, "" on Cancel.
    virtual QString inputBox(const QString& prompt, const QString& proposed) = 0;
    virtual FileDialogResult openFileDialog(QWidget* owner, const FileDialogSettings& settings) = 0;
    // Modal folder chooser; program-notation path without trailing backslash
    // (except a drive root, "C:\"), or "" when cancelled.
    virtual QString browseForFolder(QWidget* owner, const QString& prompt,
                                    const QString& startFolder) = 0;
    // Opens a web address or a folder (program notation) with the desktop's
    // default handler. Returns at once; failures open nothing.
    virtual void shellOpen(const QString& target) = 0;
    // Opens a file (program notation) in the desktop's default application
    // for its type. Only a regular file is handed over; returns at once.
    virtual void openFile(const QString& path) = 0;
    // Shows a file (program notation) selected in the desktop's file manager,
    // or opens the folder that holds it. Returns at once.
    virtual void showInFolder(const QString& path) = 0;
    // Starts a program detached, with its arguments; never through a shell.
    virtual void shellCommand(const QString& program, const QStringList& arguments) = 0;
    // Lets window events already queued run.
    virtual void processEvents() = 0;
    // The pointer's position on the screen, in pixels.
    virtual QPoint cursorPos() = 0;
};

// The process-wide application title that untitled boxes show.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Program text breaks lines with CR alone or CR LF; Qt's labels and a
// terminal want LF.
QString withLineFeeds(const QString& text);

} // namespace Platform
