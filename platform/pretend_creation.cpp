/*
 * Routes folder creation's two host calls through one process-wide pointer. While a
 * PretendCreation lives, makeFolderCall records the host path in the shared State instead of
 * calling mkdir(), and lookCall reports any recorded path as a folder, so later steps of the same
 * creation see their own pretended folders. The constructor publishes the State with a release
 * store and the destructor clears it; each call loads it with acquire. Every access to the set
 * goes through State's mutex, so several threads may pretend at once.
 */
#include "platform/pretend_creation.h"

#include <QMutex>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Fs {

// The mutex guards made, which holds exact host byte strings, so "/a/b" and "/a/b/" count as two
// different folders.
struct PretendCreation::State {
    mutable QMutex mutex;
    QSet<QByteArray> made;

    bool isMade(const QByteArray& host) const
    {
        const QMutexLocker lock(&mutex);
        return made.contains(host);
    }
};

namespace {

// Read by every worker thread's call; changed only between runs.
std::atomic<PretendCreation::State*> g_pretending{nullptr};

// What mkdir() would answer for a folder in `parent`, the host as it stands
// and the pretended folders together.
int wouldMakeIn(const PretendCreation::State& state, const QByteArray& parent)
{
    // An empty parent comes from a name with no slash and is answered 0 without a look. A parent
    // pretended earlier needs no host check.
    if (parent.isEmpty() || state.isMade(parent))
        return 0;
    struct stat st {};
    if (::stat(parent.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // Making an entry needs both write and search rights on the parent, so both are asked for;
    // access()'s errno, such as EACCES, is the refusal.
    return ::access(parent.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

int pretendMakeFolder(PretendCreation::State& state, const char* host)
{
    if (std::strlen(host) >= PATH_MAX)
        return ENAMETOOLONG;
    const QByteArray path(host);
    struct stat st {};
    // lstat() rather than stat(): a dangling link there also answers EEXIST, as mkdir() does.
    if (state.isMade(path) || ::lstat(host, &st) == 0)
        return EEXIST;
    const qsizetype slash = path.lastIndexOf('/');
    // For example, "/a/b" gives the parent "/a", "/a" gives "/", and "a" gives an empty parent.
    const QByteArray parent = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : "");
    if (const int err = wouldMakeIn(state, parent))
        return err;
    // Two calls for one folder: the first one makes it, as with mkdir().
    const QMutexLocker lock(&state.mutex);
    // Checked again under the lock, because another thread may have recorded the same path since
    // isMade() above.
    if (state.made.contains(path))
        return EEXIST;
    state.made.insert(path);
    return 0;
}

} // namespace

PretendCreation::PretendCreation() : m_state(std::make_unique<State>())
{
    g_pretending.store(m_state.get(), std::memory_order_release);
}

PretendCreation::~PretendCreation()
{
    g_pretending.store(nullptr, std::memory_order_release);
}

std::vector<QByteArray> PretendCreation::made() const
{
    const QMutexLocker lock(&m_state->mutex);
    return {m_state->made.cbegin(), m_state->made.cend()};
}

int makeFolderCall(const char* host)
{
    if (PretendCreation::State* state = g_pretending.load(std::memory_order_acquire))
        return pretendMakeFolder(*state, host);
    // Without a live PretendCreation the folder is really made, with 0777 narrowed by the umask.
    return ::mkdir(host, 0777) == 0 ? 0 : errno;
}

int lookCall(const char* host, struct stat* st)
{
    const PretendCreation::State* state = g_pretending.load(std::memory_order_acquire);
    // For a recorded path, st is zeroed except the mode, so size, owner and times all read 0.
    if (state && state->isMade(QByteArray(host))) {
        *st = {};
        st->st_mode = S_IFDIR | 0755;
        return 0;
    }
    return ::stat(host, st) == 0 ? 0 : errno;
}

} // namespace Platform::Fs
