#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// File system calls on different folders issued concurrently, their results
// taken in the order a one-at-a-time loop would take them. On a network share
// every call is a round trip; in flight together, they cost about one.
namespace Concurrency {

// How one run spreads its calls over threads. Whoever starts the run chooses
// it; a test gives its own.
struct CallPolicy {
    // A test's clock; nullptr: the steady clock. Read on every thread of a run.
    using Clock = std::chrono::nanoseconds (*)();

    // How many calls are in flight at most (1: one at a time, on the calling
    // thread). Chosen from measurements on a share that answers every call
    // after 1 ms: creating 5,000 folders took 23 s with 8 calls in flight,
    // 13 s with 16, 7.2 s with 32 and 5.1 s with 64. The kernel serialises
    // creations inside one folder, so more in flight pay only where the
    // folders differ.
    int width = 64;
    // How long a call takes that counts as slow: a round trip, not a local
    // answer (a local listing or creation answers in some microseconds, a
    // share's round trip in a millisecond or so). Zero makes every call slow.
    std::chrono::nanoseconds slowCall = std::chrono::microseconds(200);
    // Slow calls in a row that bring the threads in.
    int slowInARow = 3;
    // Fast calls in a row after which the threads go away again.
    int fastInARow = 64;
    Clock clock = nullptr;
    // How many threads may be started before the system seems to refuse
    // them (-1: as many as it gives); tests use it to see a refusal.
    int threadStarts = -1;
};

namespace OrderedCallsCore {
// One run's jobs as the engine sees them, without their result type. A
// result is kept in a numbered slot from its job until its delivery.
class Jobs {
public:
    virtual bool hasLanes() const = 0;
    virtual std::uint64_t lane(qsizetype i) const = 0;
    // Room for this many results at once.
    virtual void reserve(size_t room) = 0;
    // Runs job i, its result kept in `slot`; throws what the job throws.
    virtual void call(qsizetype i, size_t slot) = 0;
    // Delivers the result kept in `slot` as job i's and frees the slot.
    virtual void deliver(qsizetype i, size_t slot) = 0;
    // Asked after each delivery, on the calling thread: true ends the run.
    virtual bool stopRequested() const = 0;

protected:
    ~Jobs() = default;
};
void run(qsizetype count, Jobs& jobs, const CallPolicy& policy);
} // namespace OrderedCallsCore

// Runs job(i) for every i of [0, count) and hands each result to deliver(i,
// result) on the calling thread, in index order, as soon as it and every
// result before it are in.
//
// - The calls start on the calling thread, timed: the policy's slowInARow
//   slow ones in a row bring in up to its `width` threads for this run;
//   without lanes, fastInARow fast results in a row send them away again
//   and the calling thread goes on.
// - Jobs of the same lane (lane(i), when given) run one after another in
//   index order; jobs of different lanes may run at once. lane() and
//   deliver() are only called on the calling thread.
// - Memory stays bounded whatever `count` is: a job starts only when it is
//   at most W places past the last result delivered (W = max(256, 16 x the
//   threads)), so at most W results wait and, with lanes, at most W indices
//   are handed to the threads at a time.
// - A job or delivery that throws reaches the caller at that job's turn;
//   then no new job starts and the running ones finish.
// - Every thread of the run has been joined when this returns or throws.
//   They are not kept for the next run: threads start only after a few
//   slow calls, at most one per job left, once per run with lanes and each
//   time the calls turn slow again without (a walk: per level). Starting
//   and joining 64 threads took 18-75 ms (best, median) on a 2-core machine
//   under a load of 15, 2 threads 55 us. A kept pool would save that, but
//   hold up to 64 idle threads for the program's life, and "a run leaves no
//   thread behind", which the tests check, would become "nor more than the
//   pool's".
// - Where fewer threads can be started, the run goes on with those; where
//   none, the jobs run one at a time on the calling thread.
// - runUntil() asks stop() after each delivery. Once it says true, no new
//   job starts; the jobs already started finish and their results are
//   delivered, still in index order, and the others are skipped.
template <typename Result> class OrderedCalls {
public:
    using Job = std::function<Result(qsizetype)>;
    using Deliver = std::function<void(qsizetype, Result&)>;
    using Lane = std::function<std::uint64_t(qsizetype)>;
    using Stop = std::function<bool()>;

    static void run(const CallPolicy& policy, qsizetype count, const Job& job,
                    const Deliver& deliver, const Lane& lane = {})
    {
        runUntil(policy, count, job, deliver, lane, {});
    }
    static void runUntil(const CallPolicy& policy, qsizetype count, const Job& job,
                         const Deliver& deliver, const Lane& lane, const Stop& stop)
    {
        Typed jobs(job, deliver, lane, stop);
        OrderedCallsCore::run(count, jobs, policy);
    }

private:
    class Typed final : public OrderedCallsCore::Jobs {
    public:
        Typed(const Job& job, const Deliver& deliver, const Lane& lane, const Stop& stop)
            : m_job(job), m_deliver(deliver), m_lane(lane), m_stop(stop)
        {
        }
        bool hasLanes() const override { return bool(m_lane); }
        std::uint64_t lane(qsizetype i) const override { return m_lane(i); }
        void reserve(size_t room) override
        {
            if (m_results.size() < room)
                m_results.resize(room);
        }
        void call(qsizetype i, size_t slot) override { m_results[slot].emplace(m_job(i)); }
        void deliver(qsizetype i, size_t slot) override
        {
            std::optional<Result>& kept = m_results[slot];
            m_deliver(i, *kept);
            kept.reset();
        }
        bool stopRequested() const override { return m_stop && m_stop(); }

    private:
        const Job& m_job;
        const Deliver& m_deliver;
        const Lane& m_lane;
        const Stop& m_stop;
        std::vector<std::optional<Result>> m_results;
    };
};

} // namespace Concurrency
