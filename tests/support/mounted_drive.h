#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A file system of its own for a test, the kind a user's drive has: a tmpfs,
// an ext4 image on a loop device, an exFAT stick through exfat-fuse, a FAT
// stick through fusefat, a slow share. Mounted at a fresh folder when made; unmounted, its
// driver stopped by its pid and its loop device let go when it goes, on
// every way out. Needs root and the kernel's loop devices and FUSE: where a
// piece is missing it is not mounted and says why.
class MountedDrive {
public:
    // SlowShare: the benchmarks' slow share (bench/slow_share.cpp, found
    // through BRIMWELL_SLOW_SHARE) over a folder, 1 ms a call, no attribute
    // cached, as a share whose client caches nothing.
    enum class Kind { Tmpfs, Ext4, ExFat, Fat, SlowShare };

    explicit MountedDrive(Kind kind);
    ~MountedDrive();
    MountedDrive(const MountedDrive&) = delete;
    MountedDrive& operator=(const MountedDrive&) = delete;

    bool isMounted() const { return m_whyNot.isEmpty(); }
    // Unmounts it and mounts the same image again, as a stick pulled out and
    // put back in; false where there is no image (a tmpfs keeps nothing).
    bool remount();
    // Why it could not be mounted, for a skip message.
    const QString& whyNot() const { return m_whyNot; }
    // Where it is mounted (host path).
    QString root() const { return m_dir.path() + QLatin1String("/mnt"); }
    // For a slow share: the folder it passes its calls through to.
    QString store() const { return m_dir.path() + QLatin1String("/store"); }

private:
    bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    void makeImage();
    void attachImage();
    bool waitForMount();
    void unmount();

    QTemporaryDir m_dir;
    Kind m_kind;
    QString m_whyNot;
    QString m_loopDevice;
    std::unique_ptr<QProcess> m_driver; // a FUSE driver, run in the foreground
};
