/*
 * Wraps another set of window services and forwards every call to it. Before each message box,
 * input box, file dialog or folder browser, it hides the progress window so that window cannot
 * cover the box. The work's next tick opens the progress window again.
 */
#include "shell/progress_services.h"

#include "shell/progress_window.h"

namespace Shell {

Platform::WindowServices::Answer ProgressServices::messageBox(const QString& text, Buttons buttons,
                                                              Icon icon, const QString& title)
{
    // The window is hidden before the box opens, so the box never appears with the progress window
    // above it.
    m_progress.closeForBox();
    return m_services.messageBox(text, buttons, icon, title);
}

QString ProgressServices::inputBox(const QString& prompt, const QString& proposed)
{
    m_progress.closeForBox();
    return m_services.inputBox(prompt, proposed);
}

Platform::WindowServices::FileDialogResult
ProgressServices::openFileDialog(QWidget* owner, const FileDialogSettings& settings)
{
    m_progress.closeForBox();
    return m_services.openFileDialog(owner, settings);
}

QString ProgressServices::browseForFolder(QWidget* owner, const QString& prompt,
                                          const QString& startFolder)
{
    m_progress.closeForBox();
    return m_services.browseForFolder(owner, prompt, startFolder);
}

} // namespace Shell
