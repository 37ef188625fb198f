/*
 * Copies standard input, in 64 KiB blocks, into a temporary file in XDG_RUNTIME_DIR when that
 * names an existing folder, else in the system temporary folder, so "-" can be read by path.
 * hostPath() runs copy() only on its first call and keeps its outcome; every later call gives the
 * same path, or "" with the same error().
 */
#include "app/standard_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

namespace App {

namespace {

// The user's private runtime folder where there is one: nobody else can read
// the list there while it is being run.
QString copyFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

} // namespace

StandardInputCopy::StandardInputCopy() = default;
StandardInputCopy::~StandardInputCopy() = default;

QString StandardInputCopy::hostPath()
{
    if (!m_tried) {
        m_tried = true;
        m_error = copy();
        // A failed copy is dropped along with its temporary file, so a partial copy is never
        // handed out.
        if (!m_error.isEmpty())
            m_file.reset();
    }
    return m_file ? m_file->fileName() : QString();
}

// Returns why it failed, "" when the copy is complete.
QString StandardInputCopy::copy()
{
    m_file =
        std::make_unique<QTemporaryFile>(copyFolder() + QStringLiteral("/brimwell-stdin-XXXXXX"));
    if (!m_file->open())
        return QStringLiteral("cannot keep standard input: ") + m_file->errorString();
    QFile in;
    // DontCloseHandle leaves descriptor 0 open when `in` goes out of scope.
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly, QFile::DontCloseHandle))
        return QStringLiteral("cannot read standard input: ") + in.errorString();
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0)
            return QStringLiteral("cannot read standard input: ") + in.errorString();
        if (got == 0)
            break;
        if (m_file->write(block.constData(), got) != got)
            return QStringLiteral("cannot keep standard input: ") + m_file->errorString();
    }
    if (!m_file->flush())
        return QStringLiteral("cannot keep standard input: ") + m_file->errorString();
    // Closing keeps the file on disk; QTemporaryFile removes it when m_file is destroyed.
    m_file->close();
    return QString();
}

} // namespace App
