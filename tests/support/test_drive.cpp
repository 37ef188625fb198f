/*
 * Maps drive C: onto a fresh "c" folder inside a temporary folder and keeps the environment the
 * program would read for it. The constructor makes that root, then builds the environment once.
 * Any later change to the user folders or to the process's current folder shows only after a
 * restart, because environment() serves the last built snapshot. Every file helper goes through
 * host, so program-notation paths with backslashes land below the root.
 */
#include "support/test_drive.h"

#include "store/drive_map_reading.h"

#include <QFile>
#include <QFileInfo>

// m_root can use m_dir.path() here because m_dir is declared before it, and members are built in
// declaration order.
TestDrive::TestDrive() : m_root(m_dir.path() + QLatin1String("/c"))
{
    QDir().mkpath(m_root);
    // Reads the environment only once the home folder exists.
    restart();
}

TestDrive::~TestDrive() = default;

Platform::UserFolders TestDrive::userFolders() const
{
    return {m_root, m_root + QLatin1String("/.config"), m_stateDir.path()};
}

QString TestDrive::stateFolder() const
{
    return Platform::stateFolder(userFolders());
}

void TestDrive::restart()
{
    restart(userFolders(), Platform::Environment::currentFolderOfProcess());
}

void TestDrive::restart(const Platform::UserFolders& user, std::optional<QString> currentFolder)
{
    // Replaces the shared snapshot; anyone still holding the earlier sharedEnvironment() keeps the
    // old one.
    m_environment = std::make_shared<const Platform::Environment>(
        Store::readEnvironment(user, std::move(currentFolder)));
}

bool TestDrive::enterFolder(const QString& hostFolder)
{
    // If the folder cannot be entered, the environment stays as it was.
    if (!QDir::setCurrent(hostFolder))
        return false;
    restart();
    return true;
}

QProcessEnvironment TestDrive::processEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QLatin1String("/.config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_stateDir.path());
    return env;
}

QString TestDrive::host(const QString& relative) const
{
    QString r = relative;
    r.replace(u'\\', u'/');
    // An empty path gives the root itself, with no trailing slash.
    return r.isEmpty() ? m_root : m_root + u'/' + r;
}

QString TestDrive::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = host(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // When the file cannot be opened, nothing is written, yet the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QString TestDrive::makeFolder(const QString& relative) const
{
    const QString path = host(relative);
    QDir().mkpath(path);
    return path;
}

bool TestDrive::exists(const QString& relative) const
{
    return QFileInfo::exists(host(relative));
}

bool TestDrive::isFolder(const QString& relative) const
{
    return QFileInfo(host(relative)).isDir();
}
