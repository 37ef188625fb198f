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

namespace OrderedCallsCore {

namespace {

// What one run of the engine works with: its policy, and how many more
// threads it may start where the policy limits them.
class Engine {
public:
    explicit Engine(const CallPolicy& policy)
        : policy(policy), m_startsLeft(std::max(-1, policy.threadStarts))
    {
    }

    std::chrono::nanoseconds now() const
    {
        if (policy.clock)
            return policy.clock();
        return std::chrono::steady_clock::now().time_since_epoch();
    }

    template <typename F> std::thread startThread(F&& f)
    {
        int left = m_startsLeft.load(std::memory_order_relaxed);
        while (left >= 0) {
            if (left == 0)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            if (m_startsLeft.compare_exchange_weak(left, left - 1))
                break;
        }
        return std::thread(std::forward<F>(f));
    }

    const CallPolicy policy;

private:
    std::atomic<int> m_startsLeft;
};

// The threads of one stretch of a run (the calls between their turning
// slow and their turning fast again), from the first job they take to the
// last result delivered (or the one before which they were sent away).
class ThreadedStretch {
public:
    ThreadedStretch(Engine& engine, Jobs& jobs, qsizetype first, qsizetype count, int threads);
    ~ThreadedStretch() { stopAndJoin(); }
    ThreadedStretch(const ThreadedStretch&) = delete;
    ThreadedStretch& operator=(const ThreadedStretch&) = delete;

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

    Engine& m_engine;
    Jobs& m_jobs;
    const bool m_lanes;
    const qsizetype m_first;
    const qsizetype m_count;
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

ThreadedStretch::ThreadedStretch(Engine& engine, Jobs& jobs, qsizetype first, qsizetype count,
                                 int threads)
    : m_engine(engine), m_jobs(jobs), m_lanes(jobs.hasLanes()), m_first(first), m_count(count),
      m_next(first), m_admitted(first)
{
    m_threads.reserve(size_t(threads));
    try {
        for (int t = 0; t < threads; ++t)
            m_threads.push_back(m_engine.startThread([this, t] { work(t); }));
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

void ThreadedStretch::stopAndJoin()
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

bool ThreadedStretch::hasJob(int t) const
{
    if (m_lanes)
        return !m_queues[size_t(t)].empty();
    return m_next < m_admitted;
}

bool ThreadedStretch::noneLeft(int t) const
{
    if (m_lanes)
        return m_admitted == m_count && m_queues[size_t(t)].empty();
    return m_next == m_count;
}

void ThreadedStretch::work(int t)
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
        const auto start = m_engine.now();
        try {
            m_jobs.call(i, slot);
        } catch (...) {
            error = std::current_exception();
        }
        const bool fast = m_engine.now() - start < m_engine.policy.slowCall;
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
ThreadedStretch::Slot ThreadedStretch::takeResult(qsizetype i)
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
bool ThreadedStretch::admitNext(qsizetype i, Progress& progress)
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
    if (progress.fastInARow >= m_engine.policy.fastInARow && !m_lanes && !m_stopped) {
        m_stopped = true;
        progress.end = m_next;
        return true;
    }
    if (m_blocked == 0)
        return false;
    return i + 1 - progress.wokenAt >= batch || i + 1 >= progress.end ||
           !m_slots[size_t((i + 1) % m_window)].ready;
}

qsizetype ThreadedStretch::deliverAll()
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

qsizetype ThreadedStretch::deliverStarted(qsizetype i)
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

void run(qsizetype count, Jobs& jobs, const CallPolicy& policy)
{
    // Calls that answer at once (a local disk) gain nothing from threads but
    // contention; calls that wait for a round trip (a share) gain the most.
    // So the calls start here, timed: a few slow ones in a row bring the
    // threads in, and without lanes a long run of fast ones sends them away.
    if (count <= 0)
        return;
    jobs.reserve(1);
    Engine engine(policy);
    const int width = std::max(1, policy.width);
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
        for (; i < count && (!timed || slowInARow < policy.slowInARow); ++i) {
            if (timed) {
                if (startAnew)
                    start = engine.now();
                jobs.call(i, 0);
                const auto end = engine.now();
                startAnew = end - start >= policy.slowCall;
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
            ThreadedStretch stretch(engine, jobs, i, count,
                                    int(std::min<qsizetype>(width, count - i)));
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
