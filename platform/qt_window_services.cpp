/*
 * Window services built on Qt: message and input boxes, file and folder pickers, and launching
 * documents, web addresses and programs. Paths cross this boundary in the program's own notation:
 * the pickers turn chosen host paths back with fromHostPath(), and a start folder or a shellOpen()
 * target goes through toHostPath() first. Every dialog runs modally through exec() and uses Qt's
 * own widgets rather than the platform's.
 */
#include "platform/qt_window_services.h"

#include "platform/host_paths.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace Platform {

QString toDisplayText(const QString& text)
{
    QString out = text;
    // Pairs are folded first so that "\r\n" makes one line break, not two; any lone "\r" left
    // afterwards becomes "\n". For example, "a\r\nb\rc" becomes "a\nb\nc".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

WindowServices::Answer QtWindowServices::messageBox(const QString& text, Buttons buttons,
                                                    Icon icon, const QString& title)
{
    QMessageBox box;
    // An empty title falls back to the application's title.
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // Plain text, so characters that look like markup in the message show as typed.
    box.setTextFormat(Qt::PlainText);
    box.setText(toDisplayText(text));
    box.setIcon(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    // Only YesNo asks a question: Yes is the default, and any other way of closing the box counts
    // as No. Every other Buttons value shows a single OK and answers Ok.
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
    dlg.setLabelText(toDisplayText(prompt));
    dlg.setTextValue(proposed);
    // Cancel gives an empty string, the same as accepting an empty entry.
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
    // The filter alternates display names and patterns; for example, "Text|*.txt;*.log|All|*.*"
    // gives "Text (*.txt *.log)" and "All (*)". A trailing part with no partner is dropped, and a
    // pair with an empty name is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Windows separates patterns with ';', while Qt's name filters use spaces.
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
        // A single choice comes back as its full path with no separator.
        result.fileName = fromHostPath(files.first());
        return result;
    }
    // Several files come back as their folder followed by each bare name, all joined by NUL
    // characters; for example, "/d/a" and "/d/b" give the folder's program path, NUL, "a", NUL,
    // "b". The folder is taken from the first file.
    const QString folder = QFileInfo(files.first()).absolutePath();
    result.fileName = fromHostPath(folder);
    for (const QString& f : files)
        result.fileName += QChar(0) + QFileInfo(f).fileName();
    return result;
}

QString QtWindowServices::browseForFolder(QWidget* owner, const QString& prompt,
                                          const QString& startFolder)
{
    QFileDialog dlg(owner, prompt);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setLabelText(QFileDialog::Accept, QObject::tr("OK"));
    if (!startFolder.isEmpty()) {
        const HostPath h = toHostPath(startFolder);
        // A start folder that cannot be turned into a host path, or is not an existing folder, is
        // ignored, and the dialog keeps its own starting place.
        if (h.error == 0 && QFileInfo(QFile::decodeName(h.path)).isDir())
            dlg.setDirectory(QFile::decodeName(h.path));
    }
    // The selected folder's full path shows while browsing.
    QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, [&dlg, prompt](const QString& p) {
        const QString shown = fromHostPath(p);
        // When fromHostPath() gives nothing, the title falls back to the bare prompt.
        dlg.setWindowTitle(shown.isEmpty() ? prompt : prompt + QLatin1String("  ") + shown);
    });
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return QString();
    QString path = fromHostPath(chosen.first());
    // A trailing backslash is dropped unless isDriveRoot() holds for the path.
    if (path.endsWith(u'\\') && !isDriveRoot(path))
        path.chop(1);
    return path;
}

void QtWindowServices::shellOpen(const QString& target)
{
    QString t = target;
    // One pair of surrounding double quotes is removed; a lone quote, or quotes inside, are kept.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = t.mid(1, t.size() - 2);
    const QUrl asUrl(t, QUrl::StrictMode);
    // Only http and https addresses go out as URLs; anything else, other schemes included, is
    // taken as a path in program notation.
    if (asUrl.isValid() && (asUrl.scheme() == QLatin1String("http") ||
                            asUrl.scheme() == QLatin1String("https"))) {
        QDesktopServices::openUrl(asUrl);
        return;
    }
    const HostPath h = toHostPath(t);
    // A target that cannot be turned into a host path is not opened, and nothing is reported.
    if (h.error == 0)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(h.path)));
}

void QtWindowServices::shellCommand(const QString& program, const QStringList& arguments)
{
    // Started detached, so the program outlives this one; the result of the start is not looked
    // at.
    QProcess::startDetached(program, arguments);
}

void QtWindowServices::processEvents() { QCoreApplication::processEvents(); }

QPoint QtWindowServices::cursorPos() { return QCursor::pos(); }

} // namespace Platform
