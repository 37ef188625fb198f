#include "platform/ui/qt_window_services.h"

#include "platform/environment.h"
#include "platform/host_paths.h"
#include "platform/path_probes.h"
#include "platform/ui/show_in_folder.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace Platform {

WindowServices::Answer QtWindowServices::messageBox(const QString& text, Buttons buttons, Icon icon,
                                                    const QString& title)
{
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineFeeds(text));
    box.setIcon(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    // Ctrl+C copies what the box says, so an error report can be pasted
    // into a mail instead of retyped.
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box,
                     [&box] { QGuiApplication::clipboard()->setText(box.text()); });
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString QtWindowServices::inputBox(const QString& prompt, const QString& proposed)
{
    QInputDialog dlg;
    dlg.setWindowTitle(applicationTitle());
    dlg.setLabelText(withLineFeeds(prompt));
    dlg.setTextValue(proposed);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.textValue();
}

WindowServices::FileDialogResult QtWindowServices::openFileDialog(QWidget* owner,
                                                                  const FileDialogSettings& s)
{
    QFileDialog dlg(owner, s.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(s.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // "Name (pattern)|pattern|..." pairs. "*.*" is Windows' every-file
    // pattern; Qt spells that "*".
    QStringList filters;
    const QStringList parts = s.filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        pattern.replace(u';', u' ');
        filters << parts[i] + QLatin1String(" (") + pattern + u')';
    }
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);

    FileDialogResult result;
    if (dlg.exec() != QDialog::Accepted)
        return result;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty())
        return result;
    if (files.size() == 1) {
        result.fileName = fromHostPath(*m_env, files.first());
        // A name program notation cannot express ("\\" in it) comes back in
        // the multiple form, whose path the caller refuses with its notice,
        // never as the empty result of a cancelled dialog.
        if (!result.fileName.isEmpty())
            return result;
    }
    const QString folder = QFileInfo(files.first()).absolutePath();
    result.fileName = fromHostPath(*m_env, folder);
    for (const QString& f : files)
        result.fileName += QChar(0) + QFileInfo(f).fileName();
    return result;
}

namespace {

// The folder browser opens at the start folder when it exists; otherwise at
// drive C:'s root (the user's home), not wherever the program was started
// from.
QString browserStart(const Environment& env, const QString& startFolder)
{
    if (!startFolder.isEmpty()) {
        const HostPath h = toHostPath(env, startFolder);
        if (!h.failure && QFileInfo(QFile::decodeName(h.path)).isDir())
            return QFile::decodeName(h.path);
    }
    return homeFolder(env);
}

QLabel* addPrompt(QDialog& box, const QString& prompt)
{
    auto* promptLabel = new QLabel(withLineFeeds(prompt), &box);
    promptLabel->setObjectName(QStringLiteral("browsePrompt"));
    promptLabel->setTextFormat(Qt::PlainText);
    promptLabel->setWordWrap(true);
    return promptLabel;
}

// Qt's own folder chooser, as a part of the box.
QFileDialog* addChooser(QDialog& box, const QString& openAt)
{
    auto* chooser = new QFileDialog(&box);
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setLabelText(QFileDialog::Accept, QObject::tr("OK"));
    chooser->setDirectory(openAt);
    QObject::connect(chooser, &QFileDialog::finished, &box, &QDialog::done);
    return chooser;
}

// The line that shows the selected folder's full path while the user browses.
QLabel* addStatusLine(const Environment& env, QDialog& box, QFileDialog* chooser)
{
    auto* status = new QLabel(&box);
    status->setObjectName(QStringLiteral("browseStatus"));
    status->setTextFormat(Qt::PlainText);
    // A path that program notation cannot express leaves the line as it was.
    const auto show = [status, &env](const QString& hostPath) {
        const QString shown = fromHostPath(env, hostPath);
        if (!shown.isEmpty())
            status->setText(shown);
    };
    show(chooser->directory().absolutePath());
    QObject::connect(chooser, &QFileDialog::currentChanged, status,
                     [chooser, show](const QString& p) {
                         // Nothing highlighted: the folder being shown is the choice.
                         show(p.isEmpty() ? chooser->directory().absolutePath() : p);
                     });
    QObject::connect(chooser, &QFileDialog::directoryEntered, status, show);
    return status;
}

// The folder chosen, without trailing backslash except a drive's root.
QString chosenFolder(const Environment& env, const QFileDialog& chooser)
{
    const QStringList chosen = chooser.selectedFiles();
    if (chosen.isEmpty())
        return QString();
    QString path = fromHostPath(env, chosen.first());
    if (path.endsWith(u'\\') && !isDriveRoot(env, path))
        path.chop(1);
    return path;
}

} // namespace

QString QtWindowServices::browseForFolder(QWidget* owner, const QString& prompt,
                                          const QString& startFolder)
{
    // A modal box owned by the window: the prompt above Qt's own folder
    // chooser, and a status line below it.
    QDialog box(owner);
    box.setWindowTitle(applicationTitle());
    box.setModal(true);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(addPrompt(box, prompt));
    QFileDialog* chooser = addChooser(box, browserStart(*m_env, startFolder));
    layout->addWidget(chooser);
    layout->addWidget(addStatusLine(*m_env, box, chooser));
    if (box.exec() != QDialog::Accepted)
        return QString();
    return chosenFolder(*m_env, *chooser);
}

void QtWindowServices::shellOpen(const QString& target)
{
    QString t = target;
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = t.mid(1, t.size() - 2);
    const QUrl asUrl(t, QUrl::StrictMode);
    if (asUrl.isValid() &&
        (asUrl.scheme() == QLatin1String("http") || asUrl.scheme() == QLatin1String("https"))) {
        QDesktopServices::openUrl(asUrl);
        return;
    }
    const HostPath h = toHostPath(*m_env, t);
    if (!h.failure)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(h.path)));
}

void QtWindowServices::openFile(const QString& path)
{
    // A folder, a device or a pipe is no file to open in an application.
    if (!Fs::isRegularFile(*m_env, path))
        return;
    const HostPath h = toHostPath(*m_env, path);
    if (!h.failure)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(h.path)));
}

void QtWindowServices::showInFolder(const QString& path)
{
    const HostPath h = toHostPath(*m_env, path);
    if (!h.failure)
        showFileInFileManager(QFile::decodeName(h.path));
}

void QtWindowServices::shellCommand(const QString& program, const QStringList& arguments)
{
    QProcess::startDetached(program, arguments);
}

// Letting events run costs at least one poll of the window system's
// connection. Long walks ask for it many thousand times a second; more often
// than every few milliseconds the window gains nothing a user could see.
void QtWindowServices::processEvents()
{
    static QElapsedTimer sinceLastRun;
    constexpr qint64 kInterval = 4'000'000; // nanoseconds
    if (sinceLastRun.isValid() && sinceLastRun.nsecsElapsed() < kInterval)
        return;
    QCoreApplication::processEvents();
    sinceLastRun.start();
}

QPoint QtWindowServices::cursorPos()
{
    return QCursor::pos();
}

} // namespace Platform
