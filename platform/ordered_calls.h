#pragma once

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// File system calls on different folders issued concurrently, their results
// taken in the order a one-at-a-time loop would take them. On a network share
// every call is a round trip; in flight together, they cost about one.
namespace Platform {

// How many calls are in flight at most (1: one at a time, on the calling
// thread). Set once at start-up or by a test, before any run.
int callWidth();
void setCallWidth(int width);
// How long a call takes that counts as slow: a round trip, not a local
// answer. Zero makes every call slow (tests use it to bring the threads in).
std::chrono::nanoseconds slowCall();
void setSlowCall(std::chrono::nanoseconds duration);
// The clock the calls are timed with: the steady clock, or a test's own
// (nullptr: the steady clock again). It is read on every thread of a run.
using CallClock = std::chrono::nanoseconds (*)();
void setCallClock(CallClock clock);
std::chrono::nanoseconds callClockNow();

// Runs job(i) for every i of [0, count) and hands each result to deliver(i,
// result) on the calling thread, in index order, as soon as it and every
// result before it are in. Jobs of the same lane (lane(i), when given) run one
// after another in index order; jobs of different lanes may run at once. A
// bounded number of results wait for delivery, so memory stays bounded
// whatever `count` is. A job that throws reaches the caller at that
// job's turn; then no new job starts and the running ones finish. Every
// thread has ended when this returns or throws. Where no thread can be
// started, the jobs run one at a time on the calling thread.
template <typename Result> class OrderedCalls {
public:
    using Job = std::function<Result(qsizetype)>;
    using Deliver = std::function<void(qsizetype, Result&)>;
    using Lane = std::function<std::uint64_t(qsizetype)>;

    static void run(qsizetype count, const Job& job, const Deliver& deliver, const Lane& lane = {},
                    int width = callWidth())
    {
        // Calls that answer at once (a local disk) gain nothing from threads
        // but contention; calls that wait for a round trip (a share) gain
        // the most. So the calls start here, timed: a few slow ones in a row
        // bring the threads in, and without lanes a long run of fast ones
        // sends them away again.
        constexpr int kSlowInARow = 3;
        const auto slow = slowCall();
        bool threadsRefused = false;
        qsizetype i = 0;
        while (i < count) {
            int slowInARow = 0;
            const bool timed = width > 1 && !threadsRefused;
            for (; i < count && (!timed || slowInARow < kSlowInARow); ++i) {
                const auto start = callClockNow();
                Result r = job(i);
                if (timed)
                    slowInARow = callClockNow() - start >= slow ? slowInARow + 1 : 0;
                deliver(i, r);
            }
            if (i < count && !threadsRefused) {
                try {
                    OrderedCalls calls(i, count, job, lane,
                                       int(std::min<qsizetype>(width, count - i)), slow);
                    i = calls.deliverAll(deliver);
                } catch (const ThreadsRefused&) {
                    // No threads to be had (a process or user limit): the
                    // calls go on one at a time.
                    threadsRefused = true;
                }
            }
        }
    }

private:
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
        bool fast = false;
    };

    // Fast calls in a row after which the threads go away again.
    static constexpr int kFastInARow = 64;

    struct ThreadsRefused {};

    OrderedCalls(qsizetype first, qsizetype count, const Job& job, const Lane& lane, int threads,
                 std::chrono::nanoseconds slow)
        : m_first(first), m_count(count), m_job(job), m_slow(slow),
          m_window(std::min(count - first, std::max<qsizetype>(256, qsizetype(threads) * 16))),
          m_slots(size_t(m_window)), m_next(first), m_delivered(first)
    {
        if (lane) {
            // Each thread owns the lanes that fall to it and takes their jobs
            // in index order.
            m_queues.resize(size_t(threads));
            m_queueAt.assign(size_t(threads), 0);
            for (qsizetype i = first; i < count; ++i)
                m_queues[size_t(lane(i) % std::uint64_t(threads))].push_back(i);
        }
        m_threads.reserve(size_t(threads));
        try {
            for (int t = 0; t < threads; ++t)
                m_threads.emplace_back([this, t] { work(t); });
        } catch (const std::system_error&) {
            // No job has started yet: the caller makes the calls itself.
            stopAndJoin();
            throw ThreadsRefused{};
        } catch (...) {
            stopAndJoin();
            throw;
        }
        {
            std::lock_guard lock(m_mutex);
            m_go = true;
        }
        m_canStart.notify_all();
    }

    ~OrderedCalls() { stopAndJoin(); }

    void stopAndJoin()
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

    // The next job of thread t, or -1 when it has none left.
    qsizetype next(int t) const
    {
        if (m_queues.empty())
            return m_next < m_count ? m_next : -1;
        const std::vector<qsizetype>& q = m_queues[size_t(t)];
        const size_t at = m_queueAt[size_t(t)];
        return at < q.size() ? q[at] : -1;
    }

    void work(int t)
    {
        for (;;) {
            qsizetype i;
            {
                std::unique_lock lock(m_mutex);
                // A job starts only when its result has room to wait.
                const auto mayStart = [&] {
                    const qsizetype n = next(t);
                    return m_stopped || n < 0 || (m_go && n < m_delivered + m_window);
                };
                if (!mayStart()) {
                    ++m_blocked;
                    m_canStart.wait(lock, mayStart);
                    --m_blocked;
                }
                i = next(t);
                if (m_stopped || i < 0)
                    return;
                if (m_queues.empty())
                    ++m_next;
                else
                    ++m_queueAt[size_t(t)];
            }
            Slot done;
            const auto start = callClockNow();
            try {
                done.result.emplace(m_job(i));
            } catch (...) {
                done.error = std::current_exception();
            }
            done.fast = callClockNow() - start < m_slow;
            done.ready = true;
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                m_slots[size_t(i % m_window)] = std::move(done);
                wake = m_awaited == i;
            }
            if (wake)
                m_canDeliver.notify_one();
        }
    }

    // Delivers every result in order and returns m_count, or, once the
    // calls have turned fast, stops taking new jobs, delivers those taken
    // and returns the first one left for the calling thread.
    qsizetype deliverAll(const Deliver& deliver)
    {
        // Threads waiting for room are woken in batches, or at once when the
        // next result is not in: waking them for every single free place
        // costs more than the calls themselves where these are quick.
        const qsizetype batch = std::max<qsizetype>(1, m_window / 4);
        qsizetype wokenAt = m_first;
        qsizetype end = m_count;
        int fastInARow = 0;
        for (qsizetype i = m_first; i < end; ++i) {
            Slot slot;
            {
                std::unique_lock lock(m_mutex);
                Slot& waiting = m_slots[size_t(i % m_window)];
                if (!waiting.ready) {
                    m_awaited = i;
                    m_canDeliver.wait(lock, [&] { return waiting.ready; });
                    m_awaited = -1;
                }
                slot = std::exchange(waiting, Slot{});
            }
            if (slot.error)
                std::rethrow_exception(slot.error);
            deliver(i, *slot.result);
            fastInARow = slot.fast ? fastInARow + 1 : 0;
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                m_delivered = i + 1;
                // Without lanes the jobs taken are the ones before m_next.
                if (fastInARow >= kFastInARow && m_queues.empty() && !m_stopped) {
                    m_stopped = true;
                    end = m_next;
                    wake = true;
                } else if (m_blocked > 0) {
                    wake = i + 1 - wokenAt >= batch || i + 1 >= end ||
                           !m_slots[size_t((i + 1) % m_window)].ready;
                }
            }
            if (wake) {
                wokenAt = i + 1;
                m_canStart.notify_all();
            }
        }
        return end;
    }

    const qsizetype m_first;
    const qsizetype m_count;
    const Job& m_job;
    const std::chrono::nanoseconds m_slow;
    const qsizetype m_window;
    std::vector<Slot> m_slots;
    std::vector<std::vector<qsizetype>> m_queues;
    std::vector<size_t> m_queueAt;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_canStart;
    std::condition_variable m_canDeliver;
    bool m_go = false; // every thread has started
    qsizetype m_next;
    qsizetype m_delivered;
    qsizetype m_awaited = -1; // the result the calling thread waits for
    int m_blocked = 0;        // threads waiting for room in the window
    bool m_stopped = false;
};

} // namespace Platform
