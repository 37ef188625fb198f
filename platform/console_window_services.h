#pragma once

#include "platform/window_services.h"

#include <functional>

class QIODevice;

namespace Platform {

// Window services for a run without a window: every box's text goes to
// `out` (UTF-8, one LF per line break), a question is answered No, dialogs
// are cancelled and shell requests open nothing.
class ConsoleWindowServices : public WindowServices {
public:
    explicit ConsoleWindowServices(QIODevice& out);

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

    // Runs before each box is written, e.g. to clear a progress line.
    void setBeforeOutput(std::function<void()> hook) { m_beforeOutput = std::move(hook); }

    // Boxes shown with the warning icon: the error reports.
    int warningCount() const { return m_warnings; }

private:
    void write(const QString& text);

    QIODevice& m_out;
    std::function<void()> m_beforeOutput;
    int m_warnings = 0;
};

} // namespace Platform
