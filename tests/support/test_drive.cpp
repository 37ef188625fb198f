#include "support/test_drive.h"

#include <QFile>
#include <QFileInfo>

TestDrive::TestDrive() : m_root(m_dir.path() + QLatin1String("/c"))
{
    QDir().mkpath(m_root);
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(m_root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root + QLatin1String("/.config")));
}

TestDrive::~TestDrive()
{
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
    if (m_hadConfig)
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TestDrive::host(const QString& relative) const
{
    QString r = relative;
    r.replace(u'\\', u'/');
    return r.isEmpty() ? m_root : m_root + u'/' + r;
}

QString TestDrive::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = host(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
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
