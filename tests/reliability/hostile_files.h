#pragma once

// Makers of the hostile things the reliability tests point the program at:
// named pipes, sockets, terminals and small mounted file systems.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Hostile {

inline bool makeFifo(const QString& hostPath)
{
    return ::mkfifo(QFile::encodeName(hostPath).constData(), 0666) == 0;
}

// A listening Unix socket bound at hostPath; closed (the file stays) with the
// object.
class Socket {
public:
    explicit Socket(const QString& hostPath)
    {
        const QByteArray p = QFile::encodeName(hostPath);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (size_t(p.size()) >= sizeof(addr.sun_path))
            return;
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_fd >= 0 && (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                          ::listen(m_fd, 1) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A pseudo-terminal pair; slaveName() is the terminal's host path.
class Pty {
public:
    Pty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            if (const char* name = ::ptsname(m_master))
                m_slave = QString::fromLocal8Bit(name);
        }
    }
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const QString& slaveName() const { return m_slave; }

private:
    int m_master = -1;
    QString m_slave;
};

// A tmpfs mounted on an existing folder for the life of the object (detached
// on the way out, so a failed test never leaves it behind). Mounting needs
// privileges: check isMounted() and skip without them.
class TmpfsMount {
public:
    TmpfsMount(const QString& hostFolder, const QByteArray& options)
        : m_target(QFile::encodeName(hostFolder))
    {
        m_mounted = ::mount("tmpfs", m_target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool isMounted() const { return m_mounted; }
    bool remountReadOnly()
    {
        return ::mount(nullptr, m_target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) ==
               0;
    }

private:
    QByteArray m_target;
    bool m_mounted = false;
};

} // namespace Hostile
