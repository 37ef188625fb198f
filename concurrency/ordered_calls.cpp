#include "concurrency/ordered_calls.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace Concurrency {

namespace {
// Chosen from measurements on a share that answers every call after 1 ms:
// creating 5,000 folders took 23 s with 8 calls in flight, 13 s with 16, 7.2 s
// with 32 and 5.1 s with 64. The kernel serialises creations inside one
// folder, so more in flight pay only where the folders differ.
std::atomic<int> g_width{64};
// A local listing or creation answers in some microseconds; a share's round
// trip takes a millisecond or so.
std::atomic<std::chrono::nanoseconds::rep> g_slowCall{std::chrono::nanoseconds(200000).count()};
std::atomic<CallClock> g_clock{nullptr};
std::atomic<int> g_threadStartsLeft{-1};
} // namespace

int callWidth()
{
    return g_width.load(std::memory_order_relaxed);
}

void setCallWidth(int width)
{
    g_width.store(std::max(1, width), std::memory_order_relaxed);
}

std::chrono::nanoseconds slowCall()
{
    return std::chrono::nanoseconds(g_slowCall.load(std::memory_order_relaxed));
}

void setSlowCall(std::chrono::nanoseconds duration)
{
    g_slowCall.store(duration.count(), std::memory_order_relaxed);
}

void setCallClock(CallClock clock)
{
    g_clock.store(clock, std::memory_order_relaxed);
}

void setThreadStartsLeft(int count)
{
    g_threadStartsLeft.store(std::max(-1, count), std::memory_order_relaxed);
}

namespace OrderedCallsCore {

namespace {

// Slow calls in a row that bring the threads in.
constexpr int kSlowInARow = 3;
// Fast calls in a row after which the threads go away again.
constexpr int kFastInARow = 64;

std::chrono::nanoseconds now()
{
    if (const CallClock clock = g_clock.load(std::memory_order_relaxed))
        return clock();
    return std::chrono::steady_clock::now().time_since_epoch();
}

template <typename F> std::thread startThread(F&& f)
{
    int left = g_threadStartsLeft.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        if (g_threadStartsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    return std::thread(std::forward<F>(f));
}

// The threads of one stretch of a run, from the first job they take to the
// last result delivered (or the one before which they were sent away).
class Stretch {
public:
    Stretch(Jobs& jobs, qsizetype first, qsizetype count, int threads,
            std::chrono::nanoseconds slow);
    ~Stretch() { stopAndJoin(); }
    Stretch(const Stretch&) = delete;
    Stretch& operator=(const Stretch&) = delete;

    int threads() const { return int(m_threads.size()); }
    // Delivers every result in order and returns the end of the run, or,
    // once the calls have turned fast, stops taking new jobs, delivers those
    // taken and returns the first one left for the calling thread.
    qsizetype deliverAll();
    // Once a stop is asked for after job i: lets the jobs under way finish,
    // delivers those that ran and returns the end of the run.
    qsizetype deliverStarted(qsizetype i);

private:
    struct Slot {
        std::exception_ptr error;
        bool ready = false;
        bool fast = false;
    };

    // Where the calling thread is in delivering the stretch's results.
    struct Progress {
        qsizetype end;     // the run's end, or the first job left for the calling thread
        qsizetype wokenAt; // the result after which waiting threads were last woken
        int fastInARow = 0;
    };

    void stopAndJoin();
    Slot takeResult(qsizetype i);
    bool admitNext(qsizetype i, Progress& progress);
    bool hasJob(int t) const;
    bool noneLeft(int t) const;
    void work(int t);
    size_t laneThread(qsizetype i) const
    {
        return size_t(m_jobs.lane(i) % std::uint64_t(m_threads.size()));
    }

    Jobs& m_jobs;
    const bool m_lanes;
    const qsizetype m_first;
    const qsizetype m_count;
    const std::chrono::nanoseconds m_slow;
    qsizetype m_window = 1;
    std::vector<Slot> m_slots;
    // With lanes: each thread's jobs that may start, in index order. A thread
    // owns the lanes that fall to it.
    std::vector<std::deque<qsizetype>> m_queues;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_canStart;
    std::condition_variable m_canDeliver;
    bool m_go = false;        // every thread that could be started has started
    qsizetype m_next;         // without lanes: the next job to start
    qsizetype m_admitted;     // jobs before this one may start
    qsizetype m_awaited = -1; // the result the calling thread waits for
    int m_blocked = 0;        // threads waiting for a job to start
    bool m_stopped = false;
};

Stretch::Stretch(Jobs& jobs, qsizetype first, qsizetype count, int threads,
                 std::chrono::nanoseconds slow)
    : m_jobs(jobs), m_lanes(jobs.hasLanes()), m_first(first), m_count(count), m_slow(slow),
      m_next(first), m_admitted(first)
{
    m_threads.reserve(size_t(threads));
    try {
        for (int t = 0; t < threads; ++t)
            m_threads.push_back(startThread([this, t] { work(t); }));
    } catch (const std::system_error&) {
        // A process or user limit: the run goes on with the threads it has.
    } catch (...) {
        stopAndJoin();
        throw;
    }
    if (m_threads.empty())
        return;
    try {
        m_window =
            std::min(count - first, std::max<qsizetype>(256, qsizetype(m_threads.size()) * 16));
        m_slots.resize(size_t(m_window));
        jobs.reserve(size_t(m_window));
        std::lock_guard lock(m_mutex);
        m_admitted = first + m_window;
        if (m_lanes) {
            m_queues.resize(m_threads.size());
            for (qsizetype i = first; i < m_admitted; ++i)
                m_queues[laneThread(i)].push_back(i);
        }
        m_go = true;
    } catch (...) {
        stopAndJoin();
        throw;
    }
    m_canStart.notify_all();
}

void Stretch::stopAndJoin()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_canStart.notify_all();
    for (std::thread& t : m_threads) {
        if (t.joinable())
            t.join();
    }
}

bool Stretch::hasJob(int t) const
{
    if (m_lanes)
        return !m_queues[size_t(t)].empty();
    return m_next < m_admitted;
}

bool Stretch::noneLeft(int t) const
{
    if (m_lanes)
        return m_admitted == m_count && m_queues[size_t(t)].empty();
    return m_next == m_count;
}

void Stretch::work(int t)
{
    for (;;) {
        qsizetype i;
        {
            std::unique_lock lock(m_mutex);
            const auto mayStart = [&] { return m_stopped || (m_go && (hasJob(t) || noneLeft(t))); };
            if (!mayStart()) {
                ++m_blocked;
                m_canStart.wait(lock, mayStart);
                --m_blocked;
            }
            if (m_stopped || !hasJob(t))
                return;
            if (m_lanes) {
                i = m_queues[size_t(t)].front();
                m_queues[size_t(t)].pop_front();
            } else {
                i = m_next++;
            }
        }
        const size_t slot = size_t(i % m_window);
        std::exception_ptr error;
        const auto start = now();
        try {
            m_jobs.call(i, slot);
        } catch (...) {
            error = std::current_exception();
        }
        const bool fast = now() - start < m_slow;
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_slots[slot] = Slot{std::move(error), true, fast};
            wake = m_awaited == i;
        }
        if (wake)
            m_canDeliver.notify_one();
    }
}

// Waits for job i's result and takes it from its slot.
Stretch::Slot Stretch::takeResult(qsizetype i)
{
    std::unique_lock lock(m_mutex);
    Slot& waiting = m_slots[size_t(i % m_window)];
    if (!waiting.ready) {
        m_awaited = i;
        m_canDeliver.wait(lock, [&] { return waiting.ready; });
        m_awaited = -1;
    }
    return std::exchange(waiting, Slot{});
}

// Lets the job one window past i start, once i's result is delivered; stops
// taking new jobs once the calls have turned fast. True when the threads
// waiting for a job are to be woken.
bool Stretch::admitNext(qsizetype i, Progress& progress)
{
    // Threads waiting for a job are woken in batches, or at once when the
    // next result is not in: waking them for every single free place costs
    // more than the calls themselves where these are quick.
    const qsizetype batch = std::max<qsizetype>(1, m_window / 4);
    // The new job's lane is asked here, on the calling thread.
    const qsizetype admitted = i + m_window;
    const bool queued = m_lanes && admitted < m_count;
    const size_t owner = queued ? laneThread(admitted) : 0;
    std::lock_guard lock(m_mutex);
    m_admitted = std::min(m_count, admitted + 1);
    if (queued)
        m_queues[owner].push_back(admitted);
    // Without lanes the jobs taken are the ones before m_next.
    if (progress.fastInARow >= kFastInARow && !m_lanes && !m_stopped) {
        m_stopped = true;
        progress.end = m_next;
        return true;
    }
    if (m_blocked == 0)
        return false;
    return i + 1 - progress.wokenAt >= batch || i + 1 >= progress.end ||
           !m_slots[size_t((i + 1) % m_window)].ready;
}

qsizetype Stretch::deliverAll()
{
    Progress progress{m_count, m_first};
    for (qsizetype i = m_first; i < progress.end; ++i) {
        const Slot slot = takeResult(i);
        if (slot.error)
            std::rethrow_exception(slot.error);
        m_jobs.deliver(i, size_t(i % m_window));
        if (m_jobs.stopRequested())
            return deliverStarted(i);
        progress.fastInARow = slot.fast ? progress.fastInARow + 1 : 0;
        if (admitNext(i, progress)) {
            progress.wokenAt = i + 1;
            m_canStart.notify_all();
        }
    }
    return progress.end;
}

qsizetype Stretch::deliverStarted(qsizetype i)
{
    stopAndJoin();
    // Jobs start at most a window past the last one delivered, so each one
    // after i that may have run still has its own slot.
    const qsizetype end = std::min(m_count, i + m_window);
    for (qsizetype j = i + 1; j < end; ++j) {
        Slot& slot = m_slots[size_t(j % m_window)];
        if (!slot.ready)
            continue;
        if (slot.error)
            std::rethrow_exception(std::exchange(slot, Slot{}).error);
        slot = Slot{};
        m_jobs.deliver(j, size_t(j % m_window));
    }
    return m_count;
}

} // namespace

void run(qsizetype count, Jobs& jobs, int width)
{
    // Calls that answer at once (a local disk) gain nothing from threads but
    // contention; calls that wait for a round trip (a share) gain the most.
    // So the calls start here, timed: a few slow ones in a row bring the
    // threads in, and without lanes a long run of fast ones sends them away.
    if (count <= 0)
        return;
    jobs.reserve(1);
    const auto slow = slowCall();
    bool threadsRefused = false;
    qsizetype i = 0;
    while (i < count) {
        int slowInARow = 0;
        const bool timed = width > 1 && !threadsRefused;
        // While the calls are fast, the clock is read once a call: each is
        // timed from the end of the one before, that one's delivery
        // included. After a slow one the next is timed from its own start,
        // so a delivery that waits (a report the user reads) stands for one
        // slow call at most.
        std::chrono::nanoseconds start{};
        bool startAnew = true;
        for (; i < count && (!timed || slowInARow < kSlowInARow); ++i) {
            if (timed) {
                if (startAnew)
                    start = now();
                jobs.call(i, 0);
                const auto end = now();
                startAnew = end - start >= slow;
                slowInARow = startAnew ? slowInARow + 1 : 0;
                start = end;
            } else {
                jobs.call(i, 0);
            }
            jobs.deliver(i, 0);
            if (jobs.stopRequested())
                return;
        }
        if (i < count && !threadsRefused) {
            Stretch stretch(jobs, i, count, int(std::min<qsizetype>(width, count - i)), slow);
            // No thread to be had: the calls go on one at a time.
            if (stretch.threads() == 0)
                threadsRefused = true;
            else
                i = stretch.deliverAll();
        }
    }
}

} // namespace OrderedCallsCore

} // namespace Concurrency
