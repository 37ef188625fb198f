// A file system that stands in for a network share: every call passes through
// to a real folder after a fixed delay, and many calls are served at once, so
// a program that waits for one call at a time pays the delay on every call.
//
//   slow_share [-f] [-o delay_us=N] SOURCE MOUNTPOINT
//
// The delay (default 1000 us) is slept, not spun, so hundreds of waiting calls
// cost no processor time. Attributes and names are cached by the kernel for
// libfuse's default of 1 s, as network file systems cache them too.

#define FUSE_USE_VERSION 312

#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct Options {
    const char* source = nullptr;
    unsigned delayUs = 1000;
};

Options g_options;
int g_root = -1; // the source folder; every path is taken relative to it

void delay()
{
    if (g_options.delayUs == 0)
        return;
    timespec t{time_t(g_options.delayUs / 1000000), long(g_options.delayUs % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// "/a/b" -> "a/b"; the root itself -> ".".
std::string rel(const char* path)
{
    while (*path == '/')
        ++path;
    return *path ? std::string(path) : std::string(".");
}

int result(int rc)
{
    return rc < 0 ? -errno : rc;
}

int opGetattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    delay();
    if (fi)
        return result(fstat(int(fi->fh), st));
    return result(fstatat(g_root, rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int opAccess(const char* path, int mask)
{
    delay();
    return result(faccessat(g_root, rel(path).c_str(), mask, 0));
}

int opReadlink(const char* path, char* buf, size_t size)
{
    delay();
    const ssize_t n = readlinkat(g_root, rel(path).c_str(), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int opMkdir(const char* path, mode_t mode)
{
    delay();
    return result(mkdirat(g_root, rel(path).c_str(), mode));
}

int opUnlink(const char* path)
{
    delay();
    return result(unlinkat(g_root, rel(path).c_str(), 0));
}

int opRmdir(const char* path)
{
    delay();
    return result(unlinkat(g_root, rel(path).c_str(), AT_REMOVEDIR));
}

int opSymlink(const char* target, const char* path)
{
    delay();
    return result(symlinkat(target, g_root, rel(path).c_str()));
}

int opRename(const char* from, const char* to, unsigned flags)
{
    delay();
    return result(renameat2(g_root, rel(from).c_str(), g_root, rel(to).c_str(), flags));
}

int opLink(const char* from, const char* to)
{
    delay();
    return result(linkat(g_root, rel(from).c_str(), g_root, rel(to).c_str(), 0));
}

int opChmod(const char* path, mode_t mode, fuse_file_info* fi)
{
    delay();
    if (fi)
        return result(fchmod(int(fi->fh), mode));
    return result(fchmodat(g_root, rel(path).c_str(), mode, 0));
}

int opChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    delay();
    if (fi)
        return result(fchown(int(fi->fh), uid, gid));
    return result(fchownat(g_root, rel(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int opTruncate(const char* path, off_t size, fuse_file_info* fi)
{
    delay();
    if (fi)
        return result(ftruncate(int(fi->fh), size));
    const int fd = openat(g_root, rel(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int rc = result(ftruncate(fd, size));
    close(fd);
    return rc;
}

int opUtimens(const char* path, const timespec tv[2], fuse_file_info* fi)
{
    delay();
    if (fi)
        return result(futimens(int(fi->fh), tv));
    return result(utimensat(g_root, rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int opCreate(const char* path, mode_t mode, fuse_file_info* fi)
{
    delay();
    const int fd = openat(g_root, rel(path).c_str(), fi->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int opOpen(const char* path, fuse_file_info* fi)
{
    delay();
    const int fd = openat(g_root, rel(path).c_str(), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int opRead(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi)
{
    delay();
    const ssize_t n = pread(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int opWrite(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi)
{
    delay();
    const ssize_t n = pwrite(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int opStatfs(const char*, struct statvfs* st)
{
    delay();
    return result(fstatvfs(g_root, st));
}

int opFlush(const char*, fuse_file_info*)
{
    delay();
    return 0;
}

int opRelease(const char*, fuse_file_info* fi)
{
    delay();
    close(int(fi->fh));
    return 0;
}

int opFsync(const char*, int dataOnly, fuse_file_info* fi)
{
    delay();
    return result(dataOnly ? fdatasync(int(fi->fh)) : fsync(int(fi->fh)));
}

int opOpendir(const char* path, fuse_file_info* fi)
{
    delay();
    const int fd = openat(g_root, rel(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const int e = errno;
        close(fd);
        return -e;
    }
    fi->fh = uint64_t(reinterpret_cast<uintptr_t>(dir));
    return 0;
}

// The whole folder in one answer (offsets of 0); libfuse keeps it for the
// reads that follow.
int opReaddir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
              fuse_readdir_flags)
{
    delay();
    DIR* dir = reinterpret_cast<DIR*>(uintptr_t(fi->fh));
    rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir);
        if (!e)
            return -errno;
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = mode_t(DTTOIF(e->d_type));
        if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0)) != 0)
            return -ENOMEM;
    }
}

int opReleasedir(const char*, fuse_file_info* fi)
{
    delay();
    closedir(reinterpret_cast<DIR*>(uintptr_t(fi->fh)));
    return 0;
}

fuse_operations operations()
{
    fuse_operations ops{};
    ops.getattr = opGetattr;
    ops.readlink = opReadlink;
    ops.mkdir = opMkdir;
    ops.unlink = opUnlink;
    ops.rmdir = opRmdir;
    ops.symlink = opSymlink;
    ops.rename = opRename;
    ops.link = opLink;
    ops.chmod = opChmod;
    ops.chown = opChown;
    ops.truncate = opTruncate;
    ops.open = opOpen;
    ops.read = opRead;
    ops.write = opWrite;
    ops.statfs = opStatfs;
    ops.flush = opFlush;
    ops.release = opRelease;
    ops.fsync = opFsync;
    ops.opendir = opOpendir;
    ops.readdir = opReaddir;
    ops.releasedir = opReleasedir;
    ops.access = opAccess;
    ops.create = opCreate;
    ops.utimens = opUtimens;
    return ops;
}

const fuse_opt kOptionSpecs[] = {
    {"delay_us=%u", offsetof(Options, delayUs), 0},
    FUSE_OPT_END,
};

// The first argument that is not an option is the source folder; the
// mount point and the rest go on to libfuse.
int takeSource(void* data, const char* arg, int key, fuse_args*)
{
    auto* options = static_cast<Options*>(data);
    if (key == FUSE_OPT_KEY_NONOPT && !options->source) {
        options->source = arg;
        return 0;
    }
    return 1;
}

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [-f] [-o delay_us=N] SOURCE MOUNTPOINT\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &g_options, kOptionSpecs, takeSource) != 0)
        return usage(argv[0]);
    fuse_cmdline_opts cmdline{};
    if (fuse_parse_cmdline(&args, &cmdline) != 0 || !g_options.source || !cmdline.mountpoint)
        return usage(argv[0]);

    g_root = open(g_options.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_root < 0) {
        std::fprintf(stderr, "slow_share: cannot open %s: %s\n", g_options.source,
                     std::strerror(errno));
        return 1;
    }
    // The callers' modes arrive with their own umask applied already.
    umask(0);

    const fuse_operations ops = operations();
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!fs)
        return 1;
    int rc = 1;
    if (fuse_mount(fs, cmdline.mountpoint) == 0) {
        if (fuse_set_signal_handlers(fuse_get_session(fs)) == 0 &&
            fuse_daemonize(cmdline.foreground) == 0) {
            // Enough threads that the callers, not the fixture, set the pace;
            // idle ones are kept rather than started again for every burst.
            fuse_loop_config* loop = fuse_loop_cfg_create();
            fuse_loop_cfg_set_max_threads(loop, 256);
            fuse_loop_cfg_set_idle_threads(loop, 256);
            rc = fuse_loop_mt(fs, loop) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(loop);
            fuse_remove_signal_handlers(fuse_get_session(fs));
        }
        fuse_unmount(fs);
    }
    fuse_destroy(fs);
    free(cmdline.mountpoint);
    fuse_opt_free_args(&args);
    return rc;
}
