#pragma once

#include "platform/environment.h"
#include "platform/window_services.h"

#include <memory>
#include <utility>

namespace Platform {

// The real window services: Qt's own dialogs (never the desktop's native
// ones, so they behave the same everywhere) and QDesktopServices. Paths go
// to and from program notation with the environment given.
class QtWindowServices : public WindowServices {
public:
    explicit QtWindowServices(std::shared_ptr<const Environment> env) : m_env(std::move(env)) {}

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
    QPoint cursorPos() override;

private:
    std::shared_ptr<const Environment> m_env;
};

} // namespace Platform
