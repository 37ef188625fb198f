#pragma once

#include <QtGlobal>

#include <algorithm>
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

// Runs job(i) for every i of [0, count) and hands each result to deliver(i,
// result) on the calling thread, in index order, as soon as it and every
// result before it are in. Jobs of the same lane (lane(i), when given) run one
// after another in index order on one thread; jobs of different lanes may
// run at once. At most `window` results wait for delivery, so memory stays
// bounded whatever `count` is. A job that throws reaches the caller at that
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
        if (count <= 0)
            return;
        if (width > 1 && count > 1) {
            bool started = false;
            try {
                OrderedCalls calls(count, job, lane, int(std::min<qsizetype>(width, count)));
                started = true;
                calls.deliverAll(deliver);
                return;
            } catch (const std::system_error&) {
                // No threads to be had (a process or user limit): the calls
                // are made one at a time instead.
                if (started)
                    throw;
            }
        }
        for (qsizetype i = 0; i < count; ++i) {
            Result r = job(i);
            deliver(i, r);
        }
    }

private:
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
    };

    OrderedCalls(qsizetype count, const Job& job, const Lane& lane, int threads)
        : m_count(count), m_job(job),
          m_window(std::min(count, std::max<qsizetype>(256, qsizetype(threads) * 16))),
          m_slots(size_t(m_window))
    {
        if (lane) {
            // Each thread owns the lanes that fall to it and takes their jobs
            // in index order.
            m_queues.resize(size_t(threads));
            m_queueAt.assign(size_t(threads), 0);
            for (qsizetype i = 0; i < count; ++i)
                m_queues[size_t(lane(i) % std::uint64_t(threads))].push_back(i);
        }
        m_threads.reserve(size_t(threads));
        try {
            for (int t = 0; t < threads; ++t)
                m_threads.emplace_back([this, t] { work(t); });
        } catch (...) {
            stopAndJoin();
            throw;
        }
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
                for (;;) {
                    i = next(t);
                    if (m_stopped || i < 0)
                        return;
                    if (i < m_delivered + m_window)
                        break;
                    ++m_waitingForRoom;
                    m_canStart.wait(lock);
                    --m_waitingForRoom;
                }
                if (m_queues.empty())
                    ++m_next;
                else
                    ++m_queueAt[size_t(t)];
            }
            Slot done;
            try {
                done.result.emplace(m_job(i));
            } catch (...) {
                done.error = std::current_exception();
            }
            done.ready = true;
            bool awaited = false;
            {
                std::lock_guard lock(m_mutex);
                m_slots[size_t(i % m_window)] = std::move(done);
                awaited = m_deliveryWaits && i == m_delivered;
            }
            if (awaited)
                m_canDeliver.notify_one();
        }
    }

    void deliverAll(const Deliver& deliver)
    {
        // Threads waiting for room are woken in batches, or at once when the
        // next result is not in: waking them for every single free place
        // costs more than the calls themselves where these are quick.
        const qsizetype batch = std::max<qsizetype>(1, m_window / 4);
        qsizetype wokenAt = 0;
        for (qsizetype i = 0; i < m_count; ++i) {
            Slot slot;
            {
                std::unique_lock lock(m_mutex);
                m_delivered = i;
                Slot& waiting = m_slots[size_t(i % m_window)];
                const bool wake = m_waitingForRoom > 0 && (!waiting.ready || i - wokenAt >= batch);
                if (wake) {
                    wokenAt = i;
                    m_canStart.notify_all();
                }
                if (!waiting.ready) {
                    m_deliveryWaits = true;
                    m_canDeliver.wait(lock, [&] { return waiting.ready; });
                    m_deliveryWaits = false;
                }
                slot = std::exchange(waiting, Slot{});
            }
            if (slot.error)
                std::rethrow_exception(slot.error);
            deliver(i, *slot.result);
        }
    }

    const qsizetype m_count;
    const Job& m_job;
    const qsizetype m_window;
    std::vector<Slot> m_slots;
    std::vector<std::vector<qsizetype>> m_queues;
    std::vector<size_t> m_queueAt;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_canStart;
    std::condition_variable m_canDeliver;
    qsizetype m_next = 0;
    qsizetype m_delivered = 0; // results handed over so far
    int m_waitingForRoom = 0;  // threads whose next job has no room yet
    bool m_deliveryWaits = false;
    bool m_stopped = false;
};

} // namespace Platform
