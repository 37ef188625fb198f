#pragma once

#include "platform/window_services.h"

namespace Shell {

class ProgressWindow;

// The window services a long piece of work uses while its progress window
// may be open: every box and dialog closes that window first, so the box is
// never hidden behind it and the work's last box opens with it gone.
class ProgressServices : public Platform::WindowServices {
public:
    ProgressServices(Platform::WindowServices& services, ProgressWindow& progress)
        : m_services(services), m_progress(progress)
    {
    }

    Answer messageBox(const QString& text, Buttons buttons, Icon icon,
                      const QString& title) override;
    QString inputBox(const QString& prompt, const QString& proposed) override;
    FileDialogResult openFileDialog(QWidget* owner, const FileDialogSettings& settings) override;
    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& startFolder) override;
    void shellOpen(const QString& target) override { m_services.shellOpen(target); }
    void openFile(const QString& path) override { m_services.openFile(path); }
    void showInFolder(const QString& path) override { m_services.showInFolder(path); }
    void shellCommand(const QString& program, const QStringList& arguments) override
    {
        m_services.shellCommand(program, arguments);
    }
    void processEvents() override { m_services.processEvents(); }
    QPoint cursorPos() override { return m_services.cursorPos(); }

private:
    Platform::WindowServices& m_services;
    ProgressWindow& m_progress;
};

} // namespace Shell
