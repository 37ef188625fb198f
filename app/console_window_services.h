#pragma once

#include "platform/window_services.h"

#include <functional>
#include <optional>

class QIODevice;

namespace App {

// Window services for a run without a window. Boxes are told on `err` as
// diagnostics (UTF-8, one LF per line break, control characters escaped),
// except the last plain notice, which is held: the caller takes it at the
// end as the run's result. A question is not printed, as no one can answer
// it: it is answered No. Dialogs are cancelled and shell requests open nothing.
class ConsoleWindowServices : public Platform::WindowServices {
public:
    explicit ConsoleWindowServices(QIODevice& err);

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

    // Runs before anything is written, e.g. to clear a progress line.
    void setBeforeOutput(std::function<void()> hook) { m_beforeOutput = std::move(hook); }

    // Writes text that is no box to `err`, as a box's would be.
    void writeDiagnostic(const QString& text);
    // The last plain notice shown and not yet written, if any; it is no
    // longer held.
    std::optional<QString> takeLastNotice();

    // Boxes shown with the warning icon: the error reports.
    int warningCount() const { return m_warnings; }

private:
    void flushNotice();

    QIODevice& m_err;
    std::function<void()> m_beforeOutput;
    std::optional<QString> m_notice;
    int m_warnings = 0;
};

} // namespace App
