/*
 * Mounts a test file system inside a QTemporaryDir at <dir>/mnt: a tmpfs directly through
 * mount(2); an image file as ext4 through losetup and mount, as exFAT through losetup and
 * mount.exfat-fuse, or as FAT through fusefat; or a <dir>/store folder passed through the program
 * named by BRIMWELL_SLOW_SHARE. Each step that fails writes its reason into m_whyNot, and the
 * constructor attaches only while that text is empty, so isMounted is simply m_whyNot being empty.
 * unmount undoes attachImage in reverse order: kernel unmount, then the FUSE driver, then the loop
 * device; remount runs it and then attachImage again on the same image.
 */
#include "support/mounted_drive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool mounted(const QString& mountPoint)
{
    // Returns false when the mount table cannot be read, which unmount treats as nothing mounted.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // The mount point is matched between spaces, the separators around that column in each
    // /proc/self/mounts line.
    return mounts.readAll().contains(' ' + QFile::encodeName(mountPoint) + ' ');
}

} // namespace

MountedDrive::MountedDrive(Kind kind) : m_kind(kind)
{
    // Checked first: without root no image, loop device or mount is tried and m_whyNot explains
    // the skip.
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("mounting a file system needs root");
        return;
    }
    if (!m_dir.isValid() || !QDir().mkpath(root())) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    if (kind == Kind::Tmpfs) {
        // The tmpfs is capped at 64 MiB; on failure errno's text is kept, and with no image or
        // driver the constructor ends here either way.
        if (::mount("tmpfs", QFile::encodeName(root()).constData(), "tmpfs", 0, "size=64m") != 0)
            m_whyNot = QStringLiteral("tmpfs cannot be mounted: %1").arg(qt_error_string(errno));
        return;
    }
    if (kind == Kind::SlowShare) {
        // A slow share passes calls through to a plain folder, so it needs that folder instead of
        // an image.
        if (!QDir().mkpath(store()))
            m_whyNot = QStringLiteral("no temporary folder");
    } else {
        makeImage();
    }
    // Skipped when making the image or folder has already left a reason.
    if (m_whyNot.isEmpty())
        attachImage();
}

bool MountedDrive::remount()
{
    // A tmpfs has no image to attach again, and a drive that never mounted has nothing to remount.
    if (m_kind == Kind::Tmpfs || !isMounted())
        return false;
    unmount();
    attachImage();
    // The result reflects only the new attach, since attachImage sets m_whyNot on failure.
    return isMounted();
}

MountedDrive::~MountedDrive()
{
    // m_dir is declared before the driver and is destroyed last, so the temporary folder is
    // removed only after this unmount and the driver's QProcess are gone.
    unmount();
}

bool MountedDrive::run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    // The program is looked up on PATH first, then in /usr/sbin and /sbin, where losetup and mkfs
    // tools often live.
    if (QStandardPaths::findExecutable(program).isEmpty() &&
        QStandardPaths::findExecutable(program,
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            .isEmpty()) {
        m_whyNot = QStringLiteral("%1 is not installed").arg(program);
        return false;
    }
    QProcess p;
    p.start(program, arguments);
    // Fails on a 60 second timeout, a crash or a non-zero exit code, keeping the program's trimmed
    // standard error as the reason.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_whyNot = QStringLiteral("%1 failed: %2")
                       .arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput().trimmed();
    return true;
}

void MountedDrive::makeImage()
{
    const QString image = m_dir.path() + QLatin1String("/drive.img");
    QFile file(image);
    // 64 << 20 is 67108864 bytes, an image of 64 MiB.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20)) {
        m_whyNot = QStringLiteral("no room for an image");
        return;
    }
    file.close();
    // Only Ext4, ExFat and Fat reach here, so every other kind gets mkfs.vfat.
    const QString mkfs = m_kind == Kind::Ext4    ? QStringLiteral("mkfs.ext4")
                         : m_kind == Kind::ExFat ? QStringLiteral("mkfs.exfat")
                                                 : QStringLiteral("mkfs.vfat");
    const QStringList mkfsArgs =
        m_kind == Kind::Ext4 ? QStringList{"-q", "-F", image} : QStringList{image};
    // A failure lands in m_whyNot, which keeps the constructor from attaching.
    run(mkfs, mkfsArgs);
}

void MountedDrive::attachImage()
{
    const QString image = m_dir.path() + QLatin1String("/drive.img");
    const Kind kind = m_kind;
    if (kind == Kind::SlowShare) {
        const QString program = qEnvironmentVariable("BRIMWELL_SLOW_SHARE");
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
            m_whyNot = QStringLiteral("no slow share program (BRIMWELL_SLOW_SHARE)");
            return;
        }
        m_driver = std::make_unique<QProcess>();
        m_driver->setStandardOutputFile(QProcess::nullDevice());
        // -f keeps the share program in the foreground under this QProcess; the zero timeouts stop
        // the kernel caching attributes and lookups.
        m_driver->start(program, {"-f", "-o",
                                  "delay_us=1000,attr_timeout=0,entry_timeout=0,negative_timeout=0",
                                  store(), root()});
    } else if (kind == Kind::Fat) {
        // fusefat reads the image itself.
        m_driver = std::make_unique<QProcess>();
        m_driver->setStandardOutputFile(QProcess::nullDevice());
        m_driver->start(QStringLiteral("fusefat"), {"-f", "-o", "rw+", image, root()});
    } else {
        QByteArray device;
        // --find --show picks a free loop device, attaches the image and prints the device path.
        if (!run(QStringLiteral("losetup"), {"--find", "--show", image}, &device))
            return;
        m_loopDevice = QString::fromLocal8Bit(device);
        if (kind == Kind::Ext4) {
            // An ext4 image is mounted by the kernel with no driver process, so this returns
            // before the driver wait below.
            run(QStringLiteral("mount"), {m_loopDevice, root()});
            return;
        }
        // -d keeps the driver in the foreground, where it is ours to stop;
        // what it says of every call is not wanted.
        m_driver = std::make_unique<QProcess>();
        m_driver->setStandardOutputFile(QProcess::nullDevice());
        m_driver->setStandardErrorFile(QProcess::nullDevice());
        m_driver->start(QStringLiteral("mount.exfat-fuse"), {"-d", m_loopDevice, root()});
    }
    // Only the FUSE kinds get here, each having just started m_driver.
    if (!m_driver->waitForStarted(10000)) {
        m_whyNot = QStringLiteral("the FUSE driver did not start");
        return;
    }
    if (!waitForMount())
        m_whyNot = QStringLiteral("the FUSE driver did not mount");
}

bool MountedDrive::waitForMount()
{
    // Polls every 10 ms for up to 20 seconds and gives up early once the driver process has
    // exited.
    QDeadlineTimer deadline(20000);
    while (!mounted(root())) {
        if (deadline.hasExpired() || m_driver->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(10);
    }
    return true;
}

void MountedDrive::unmount()
{
    // A plain unmount is tried first; if it fails, MNT_DETACH detaches the mount point lazily.
    if (mounted(root()) && ::umount2(QFile::encodeName(root()).constData(), 0) != 0)
        ::umount2(QFile::encodeName(root()).constData(), MNT_DETACH);
    if (m_driver && m_driver->state() != QProcess::NotRunning) {
        // Once unmounted, a foreground FUSE driver is given 10 seconds to exit by itself before
        // SIGKILL is sent to its pid.
        if (!m_driver->waitForFinished(10000)) {
            ::kill(pid_t(m_driver->processId()), SIGKILL);
            m_driver->waitForFinished(5000);
        }
    }
    if (!m_loopDevice.isEmpty()) {
        QProcess::execute(QStringLiteral("losetup"), {"-d", m_loopDevice});
        // Cleared so the destructor does not detach a loop device that remount has already
        // released.
        m_loopDevice.clear();
    }
}
