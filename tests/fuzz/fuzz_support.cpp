/*
 * Sets up the one scratch folder per process that the fuzz targets share, and the abort path
 * through which they report a broken invariant. The first call to instance makes a unique folder
 * under the system temp path, with a drive folder inside it and a cwd folder inside that. It then
 * enters cwd and builds the environment from those paths. Between inputs, targets call reset to
 * empty the drive and enter cwd again, tree to take a snapshot of a folder, and fail to report and
 * abort.
 */
#include "fuzz_support.h"

#include "store/drive_map_reading.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Fuzz {

Scratch& Scratch::instance()
{
    static Scratch scratch;
    return scratch;
}

Scratch::Scratch()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/brimwell-fuzz-XXXXXX";
    // mkdtemp overwrites the trailing X characters in place, so pattern must be a writable copy,
    // and afterwards it holds the created folder's name.
    if (!::mkdtemp(pattern.data()))
        fail("cannot make the scratch folder");
    // The encoded bytes are kept so that contains can compare host paths without decoding them.
    m_rootBytes = pattern;
    m_root = QFile::decodeName(pattern);
    m_drive = m_root + QLatin1String("/drive");
    m_cwd = m_drive + QLatin1String("/cwd");
    if (!QDir().mkpath(m_cwd))
        fail("cannot make the scratch drive");
    if (!QDir::setCurrent(m_cwd))
        fail("cannot enter the scratch folder");
    // Started with its home at the scratch drive, in its "cwd".
    m_environment = std::make_unique<const Platform::Environment>(Store::readEnvironment(
        {m_drive, m_drive + QLatin1String("/.config"), m_drive + QLatin1String("/.local/state")},
        m_cwd));
    // Runs only on normal exit; an abort from fail ends the process without it, so the folder of a
    // finding stays behind.
    std::atexit([] { QDir(Scratch::instance().root()).removeRecursively(); });
}

bool Scratch::contains(const QByteArray& hostPath) const
{
    // The added '/' stops a sibling whose name merely begins with the root's name from counting as
    // inside.
    return hostPath == m_rootBytes || hostPath.startsWith(m_rootBytes + '/');
}

void Scratch::reset() const
{
    // Links are never followed: removeRecursively deletes the link itself.
    QDir(m_drive).removeRecursively();
    // Removing the drive also removed cwd, which is the process's current directory, so cwd is
    // made again and entered again.
    if (!QDir().mkpath(m_cwd) || !QDir::setCurrent(m_cwd))
        fail("cannot restore the scratch drive");
}

QStringList Scratch::tree(const QString& hostFolder)
{
    QStringList out;
    QDirIterator it(hostFolder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(hostFolder);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    // Sorted, so two snapshots compare equal whatever order the iterator visits entries in.
    out.sort();
    return out;
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    // Flushed before abort, so the message is complete when the process ends.
    std::fflush(stderr);
    std::abort();
}

} // namespace Fuzz
