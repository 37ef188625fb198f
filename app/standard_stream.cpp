/*
 * A QFile over a standard descriptor that records its first write failure; statusAfterOutput turns
 * any recorded failure into a failing exit status.
 */
#include "app/standard_stream.h"

#include "app/exit_status.h"

namespace App {

StandardStream::StandardStream(int fd)
{
    open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFile::DontCloseHandle);
}

qint64 StandardStream::writeData(const char* data, qint64 length)
{
    const qint64 written = QFile::writeData(data, length);
    // Only the first failure is kept; a short write that leaves no error text still counts as one.
    if (written != length && m_lost.isEmpty()) {
        m_lost = errorString();
        if (m_lost.isEmpty())
            m_lost = QStringLiteral("write failed");
    }
    return written;
}

int statusAfterOutput(int status, const StandardStream& out, StandardStream& err)
{
    if (out.lostBecause().isEmpty() && err.lostBecause().isEmpty())
        return status;
    // The line about lost output is written only while err itself still works.
    if (!out.lostBecause().isEmpty() && err.lostBecause().isEmpty())
        err.write(
            QStringLiteral("brimwell: output was lost: %1\n").arg(out.lostBecause()).toUtf8());
    // A status that already reports a failure is kept as it is.
    return status == kExitDone ? kExitFailures : status;
}

} // namespace App
