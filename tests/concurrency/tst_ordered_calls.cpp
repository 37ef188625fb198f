/*
 * Drives Concurrency::OrderedCalls, whose run and runUntil call a job once for each index from 0
 * to count-1 and hand every result to a delivery callback in strict index order. A CallPolicy sets
 * the width, the slow-call threshold, the clock and how many threads may start. An optional lane
 * function groups indices whose jobs must run one at a time, in index order. The tests check
 * order, concurrency limits, lanes, how far jobs may run ahead of delivery, failures, refused
 * thread starts and stopping. Most tests also require the thread count to settle back to its
 * earlier value.
 */
#include "concurrency/ordered_calls.h"
#include "support/thread_count.h"

#include <QDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>

using Concurrency::OrderedCalls;

namespace {
// The test's clock: each thread's own time, moved on only by takes(), so a
// call is as slow as the test says, however busy the machine is.
thread_local std::chrono::nanoseconds t_now{0};
// Given to the policy as its clock in onlySlowCallsBringThreads; because t_now is thread_local,
// takes() on one thread never moves another thread's time.
std::chrono::nanoseconds testNow()
{
    return t_now;
}
void takes(std::chrono::nanoseconds duration)
{
    t_now += duration;
}

// A result that counts how many of its kind are alive.
std::atomic<int> g_alive{0};
// g_alive rises on default and copy construction and falls on destruction, so a test can read how
// many results exist at once and check that none outlive the run; assignment leaves the count
// alone.
struct Counted {
    Counted() { ++g_alive; }
    Counted(const Counted&) { ++g_alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --g_alive; }
};

// Every call counts as slow, so the threads come in after the first few.
Concurrency::CallPolicy everyCallSlow(int width)
{
    Concurrency::CallPolicy policy;
    policy.width = width;
    // With a zero threshold, every measured call meets it; width alone then limits how many jobs
    // run at once.
    policy.slowCall = std::chrono::nanoseconds(0);
    return policy;
}

void raiseTo(std::atomic<qsizetype>& most, qsizetype value)
{
    // compare_exchange_weak reloads seen when it fails, so the loop ends once the swap succeeds or
    // the stored value is already at least value; a spurious failure just retries.
    qsizetype seen = most.load();
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
}
} // namespace

class TstOrderedCalls : public QObject {
    Q_OBJECT

private slots:
    void deliversInIndexOrder_data();
    void deliversInIndexOrder();
    void laneRunsInOrderOneAtATime();
    void failureReachesCallerAtItsTurn();
    void waitingResultsStayBounded();
    void millionCallsStayInWindow_data();
    void millionCallsStayInWindow();
    void refusedThreadsFallBack_data();
    void refusedThreadsFallBack();
    void onlySlowCallsBringThreads_data();
    void onlySlowCallsBringThreads();
    void lanesFarApartKeepMoving_data();
    void lanesFarApartKeepMoving();
    void stopDeliversWhatStarted_data();
    void stopDeliversWhatStarted();
};

void TstOrderedCalls::deliversInIndexOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    // With count 0, no job runs and nothing is delivered, so most stays 0.
    QTest::newRow("none") << 0 << 8;
    QTest::newRow("one at a time") << 50 << 1;
    QTest::newRow("one job") << 1 << 8;
    QTest::newRow("more threads than jobs") << 3 << 16;
    QTest::newRow("many") << 5000 << 16;
}

void TstOrderedCalls::deliversInIndexOrder()
{
    QFETCH(int, count);
    QFETCH(int, width);
    const int before = threadCount();
    std::vector<qsizetype> order;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    OrderedCalls<qsizetype>::run(
        everyCallSlow(width), count,
        [&](qsizetype i) {
            // Same lock-free maximum as raiseTo, taken over the number of jobs running at this
            // moment.
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Later jobs finish first, so order comes from the delivery.
            std::this_thread::sleep_for(std::chrono::microseconds((count - i) % 7 * 50));
            --running;
            return i * 3;
        },
        [&](qsizetype i, qsizetype& r) {
            // Delivery gets the job's own result, matched to its index.
            QCOMPARE(r, i * 3);
            order.push_back(i);
        });
    QCOMPARE(qsizetype(order.size()), qsizetype(count));
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i)
        QCOMPARE(order[size_t(i)], i);
    // Concurrency never exceeds width, and width 0 is treated as at least one. With width 1,
    // exactly one job runs at a time unless there were none.
    QVERIFY(most.load() <= std::max(1, width));
    if (width == 1)
        QCOMPARE(most.load(), count > 0 ? 1 : 0);
    // Threads started by the run must be gone, leaving no more threads than before.
    QCOMPARE_LE(threadCountSettled(before), before);
}

void TstOrderedCalls::laneRunsInOrderOneAtATime()
{
    constexpr int count = 2000;
    std::mutex m;
    std::map<std::uint64_t, std::vector<qsizetype>> started;
    std::map<std::uint64_t, int> inLane;
    bool overlapped = false;
    // 37 lanes by index modulo 37, so for example jobs 0, 37 and 74 share lane 0.
    const auto lane = [](qsizetype i) { return std::uint64_t(i % 37); };
    OrderedCalls<int>::run(
        everyCallSlow(8), count,
        [&](qsizetype i) {
            {
                std::lock_guard lock(m);
                started[lane(i)].push_back(i);
                // inLane counts the jobs of each lane running now; finding it above zero on entry
                // means two jobs of one lane overlapped.
                overlapped = overlapped || inLane[lane(i)]++ > 0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            std::lock_guard lock(m);
            --inLane[lane(i)];
            return 0;
        },
        [](qsizetype, int&) {}, lane);
    QVERIFY(!overlapped);
    // 2000 jobs reach every key from 0 to 36, so each lane was exercised.
    QCOMPARE(int(started.size()), 37);
    for (const auto& [key, indices] : started)
        QVERIFY(std::is_sorted(indices.begin(), indices.end()));
}

void TstOrderedCalls::failureReachesCallerAtItsTurn()
{
    const int before = threadCount();
    std::vector<qsizetype> delivered;
    bool thrown = false;
    try {
        OrderedCalls<int>::run(
            everyCallSlow(8), 1000,
            [](qsizetype i) {
                // Job 40 throws. Results 0 to 39 are delivered first, no later result is
                // delivered, and the exception then leaves run().
                if (i == 40)
                    throw std::runtime_error("job 40");
                return int(i);
            },
            [&](qsizetype i, int&) { delivered.push_back(i); });
    } catch (const std::runtime_error& e) {
        thrown = QByteArray(e.what()) == "job 40";
    }
    QVERIFY(thrown);
    // Exactly 40 deliveries means indices 0 to 39, the ones before the failing job.
    QCOMPARE(qsizetype(delivered.size()), qsizetype(40));
    QCOMPARE_LE(threadCountSettled(before), before);
}

void TstOrderedCalls::waitingResultsStayBounded()
{
    // The first job is slow: the others may run ahead only as far as the
    // window lets their results wait.
    std::atomic<qsizetype> furthest{0};
    OrderedCalls<int>::run(
        everyCallSlow(16), 20000,
        [&](qsizetype i) {
            // Job 0 holds back every delivery for 200 ms while up to 15 other threads are free to
            // run later indices.
            if (i == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            qsizetype f = furthest.load();
            while (i > f && !furthest.compare_exchange_weak(f, i)) {
            }
            return 0;
        },
        [&](qsizetype i, int&) {
            // When result 0 finally arrives, the furthest index started must still be below 5000
            // out of 20000.
            if (i == 0)
                QVERIFY2(furthest.load() < 5000, qPrintable(QString::number(furthest.load())));
        });
}

void TstOrderedCalls::millionCallsStayInWindow_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("without lanes") << false;
    QTest::newRow("with lanes") << true;
}

// However many calls a run makes, no job starts, no lane is asked and no
// result waits more than the window (256 places for 8 threads) past the last
// result delivered.
void TstOrderedCalls::millionCallsStayInWindow()
{
    QFETCH(bool, lanes);
    constexpr qsizetype count = 1000000;
    constexpr qsizetype window = 256;
    constexpr int width = 8;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<qsizetype> furthestStarted{-1};
    std::atomic<qsizetype> furthestLane{-1};
    std::atomic<bool> laneElsewhere{false};
    // Last index started per lane key, one slot for each of the 97 lanes; guarded by m.
    std::vector<qsizetype> lastOfLane(97, -1);
    std::atomic<bool> laneOutOfOrder{false};
    std::mutex m;
    qsizetype delivered = 0;
    int mostAlive = 0;
    qsizetype worstAhead = 0;
    const auto laneOf = [&](qsizetype i) {
        // The lane function must only be called on the thread that called run.
        if (std::this_thread::get_id() != caller)
            laneElsewhere = true;
        raiseTo(furthestLane, i);
        return std::uint64_t(i % 97);
    };
    OrderedCalls<Counted>::run(
        everyCallSlow(width), count,
        [&](qsizetype i) {
            raiseTo(furthestStarted, i);
            if (lanes) {
                std::lock_guard lock(m);
                qsizetype& last = lastOfLane[size_t(i % 97)];
                // Within a lane, each job must start at a higher index than the one before.
                if (last > i)
                    laneOutOfOrder = true;
                last = i;
            }
            return Counted();
        },
        [&](qsizetype i, Counted&) {
            // Deliveries come as 0, 1, 2 and so on, with no gap or repeat.
            QCOMPARE(i, delivered);
            ++delivered;
            // Measures how far the furthest started job and the furthest lane query are ahead of
            // the index being delivered.
            worstAhead =
                std::max({worstAhead, furthestStarted.load() - i, furthestLane.load() - i});
            mostAlive = std::max(mostAlive, g_alive.load());
        },
        lanes ? OrderedCalls<Counted>::Lane(laneOf) : OrderedCalls<Counted>::Lane());
    QCOMPARE(delivered, count);
    // The last index, 999999, did start.
    QCOMPARE(furthestStarted.load(), count - 1);
    QVERIFY2(worstAhead < window, qPrintable(QString::number(worstAhead)));
    // The results waiting, plus one being made on each thread.
    QVERIFY2(mostAlive <= window + width, qPrintable(QString::number(mostAlive)));
    // Every result, waiting or delivered, has been destroyed by the time run returns.
    QCOMPARE(g_alive.load(), 0);
    QVERIFY(!laneElsewhere);
    QVERIFY(!laneOutOfOrder);
}

void TstOrderedCalls::refusedThreadsFallBack_data()
{
    // How many threads may start, with or without lanes, and how many threads
    // besides the calling one may take jobs then.
    QTest::addColumn<int>("startsLeft");
    QTest::addColumn<bool>("lanes");
    QTest::addColumn<int>("mostThreads");
    // No thread may start, so the calling thread runs every job itself.
    QTest::newRow("none") << 0 << false << 0;
    QTest::newRow("none, lanes") << 0 << true << 0;
    QTest::newRow("two of eight") << 2 << false << 2;
    QTest::newRow("two of eight, lanes") << 2 << true << 2;
}

void TstOrderedCalls::refusedThreadsFallBack()
{
    QFETCH(int, startsLeft);
    QFETCH(bool, lanes);
    QFETCH(int, mostThreads);
    const int before = threadCount();
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex m;
    std::set<std::thread::id> others;
    std::map<std::uint64_t, std::vector<qsizetype>> started;
    qsizetype delivered = 0;
    Concurrency::CallPolicy policy = everyCallSlow(8);
    // threadStarts caps how many threads may be started, even though width 8 would use more.
    policy.threadStarts = startsLeft;
    OrderedCalls<qsizetype>::run(
        policy, 3000,
        [&](qsizetype i) {
            std::lock_guard lock(m);
            if (std::this_thread::get_id() != caller)
                others.insert(std::this_thread::get_id());
            started[std::uint64_t(i % 11)].push_back(i);
            return i * 7;
        },
        [&](qsizetype i, qsizetype& r) {
            QCOMPARE(i, delivered);
            QCOMPARE(r, i * 7);
            ++delivered;
        },
        lanes ? OrderedCalls<qsizetype>::Lane([](qsizetype i) { return std::uint64_t(i % 11); })
              : OrderedCalls<qsizetype>::Lane());
    QCOMPARE(delivered, qsizetype(3000));
    if (mostThreads == 0)
        QVERIFY(others.empty());
    else
        QVERIFY2(!others.empty() && int(others.size()) <= mostThreads,
                 qPrintable(QString::number(others.size())));
    // With lanes, each lane's jobs must have started in rising index order, even with fewer
    // threads.
    if (lanes) {
        for (const auto& [key, indices] : started)
            QVERIFY(std::is_sorted(indices.begin(), indices.end()));
    }
    QCOMPARE_LE(threadCountSettled(before), before);
}

void TstOrderedCalls::onlySlowCallsBringThreads_data()
{
    // How many of the 400 calls wait for a round trip (the first ones), and
    // whether the threads took some and whether the calling thread took the
    // last one.
    QTest::addColumn<int>("slowCalls");
    QTest::addColumn<int>("slowDeliveries");
    QTest::addColumn<bool>("threads");
    QTest::addColumn<bool>("lastHere");
    // No job takes time on the test clock, so nothing measures as slow and every job stays on the
    // calling thread.
    QTest::newRow("local answers") << 0 << 0 << false << true;
    // All 400 jobs measure as slow, so threads take some of them, and job 399 runs elsewhere.
    QTest::newRow("round trips") << 400 << 0 << true << false;
    // After 20 slow jobs, threads join in. Once the jobs turn fast, the last one runs on the
    // calling thread again.
    QTest::newRow("round trips, then local answers") << 20 << 0 << true << true;
    // The calling thread waits after fast calls (a report the user reads).
    QTest::newRow("local answers, slow deliveries") << 0 << 400 << false << true;
}

void TstOrderedCalls::onlySlowCallsBringThreads()
{
    QFETCH(int, slowCalls);
    QFETCH(int, slowDeliveries);
    QFETCH(bool, threads);
    QFETCH(bool, lastHere);
    Concurrency::CallPolicy policy;
    policy.width = 8;
    // A job that takes 2000 µs on the test clock is twice this threshold, so it counts as slow.
    policy.slowCall = std::chrono::microseconds(1000);
    policy.clock = testNow;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    std::atomic<bool> last{false};
    OrderedCalls<int>::run(
        policy, 400,
        [&](qsizetype i) {
            const bool here = std::this_thread::get_id() == caller;
            if (!here)
                ++elsewhere;
            if (i == 399)
                last = here;
            // takes moves only this thread's clock, so only the job's own timing sees the delay.
            if (i < slowCalls)
                takes(std::chrono::microseconds(2000));
            return 0;
        },
        [&](qsizetype i, int&) {
            // Slow deliveries must not bring in threads; the last row expects every job on the
            // caller.
            if (i < slowDeliveries)
                takes(std::chrono::microseconds(2000));
        });
    QCOMPARE(elsewhere.load() > 0, threads);
    QCOMPARE(last.load(), lastHere);
}

void TstOrderedCalls::lanesFarApartKeepMoving_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spacing");
    QTest::newRow("2 threads, every 300th") << 2 << 300;
    QTest::newRow("4 threads, every 1000th") << 4 << 1000;
    QTest::newRow("32 threads, every 97th") << 32 << 97;
}

// One lane holds jobs far apart, so its thread waits for room again and
// again while the others fill the window: every wait must end, and the
// results still come in order.
void TstOrderedCalls::lanesFarApartKeepMoving()
{
    QFETCH(int, width);
    QFETCH(int, spacing);
    constexpr int count = 30000;
    const int before = threadCount();
    qsizetype expected = 0;
    OrderedCalls<qsizetype>::run(
        everyCallSlow(width), count, [](qsizetype i) { return i; },
        [&](qsizetype i, qsizetype& r) {
            QCOMPARE(r, expected);
            QCOMPARE(i, expected);
            ++expected;
        },
        [&](qsizetype i) { return std::uint64_t(i % spacing == 0 ? 0 : 1 + i % 5); });
    QCOMPARE(expected, qsizetype(count));
    QCOMPARE_LE(threadCountSettled(before), before);
}

void TstOrderedCalls::stopDeliversWhatStarted_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("lanes");
    QTest::addColumn<int>("stopAfter"); // the delivery after which stop says true
    QTest::newRow("one at a time") << 1 << false << 100;
    // Stop is satisfied after the very first delivery, so at width 1 only job 0 runs.
    QTest::newRow("one at a time, first job") << 1 << false << 0;
    QTest::newRow("8 threads") << 8 << false << 100;
    QTest::newRow("8 threads, lanes") << 8 << true << 100;
    QTest::newRow("64 threads, lanes") << 64 << true << 1000;
}

// A stop ends the run after the jobs under way: every job that ran is
// delivered, in index order, and nothing past the window ever starts.
void TstOrderedCalls::stopDeliversWhatStarted()
{
    QFETCH(int, width);
    QFETCH(bool, lanes);
    QFETCH(int, stopAfter);
    constexpr qsizetype count = 20000;
    const int before = threadCount();
    std::mutex m;
    std::set<qsizetype> started;
    std::vector<qsizetype> delivered;
    int stopAsked = 0;
    // runUntil takes the stop predicate after the lane argument.
    OrderedCalls<qsizetype>::runUntil(
        everyCallSlow(width), count,
        [&](qsizetype i) {
            {
                std::lock_guard lock(m);
                started.insert(i);
            }
            // Some calls are still under way when the stop comes.
            std::this_thread::sleep_for(std::chrono::microseconds(i % 5 == 0 ? 300 : 10));
            return i * 3;
        },
        [&](qsizetype i, qsizetype& r) {
            QCOMPARE(r, i * 3);
            delivered.push_back(i);
        },
        lanes ? OrderedCalls<qsizetype>::Lane([](qsizetype i) { return std::uint64_t(i % 13); })
              : OrderedCalls<qsizetype>::Lane(),
        [&] {
            ++stopAsked;
            // Because deliveries come in order, this first turns true at the delivery of index
            // stopAfter itself.
            return !delivered.empty() && delivered.back() >= stopAfter;
        });
    QCOMPARE_LE(threadCountSettled(before), before);
    // Asked once a delivery until it said yes, never after.
    QCOMPARE(stopAsked, stopAfter + 1);
    QVERIFY(std::is_sorted(delivered.begin(), delivered.end()));
    // Every job that started was delivered; none was dropped when the run stopped.
    QCOMPARE(std::set<qsizetype>(delivered.begin(), delivered.end()), started);
    QCOMPARE(qsizetype(delivered.size()), qsizetype(started.size()));
    // The first stopAfter+1 deliveries are exactly indices 0 to stopAfter.
    for (qsizetype i = 0; i <= stopAfter; ++i)
        QCOMPARE(delivered[size_t(i)], i);
    // With one thread nothing beyond stopAfter starts, so exactly stopAfter+1 results are
    // delivered.
    if (width == 1)
        QCOMPARE(qsizetype(delivered.size()), qsizetype(stopAfter + 1));
    else
        QCOMPARE_LT(delivered.back(), qsizetype(stopAfter + qMax(256, 16 * width)));
}

QTEST_GUILESS_MAIN(TstOrderedCalls)
#include "tst_ordered_calls.moc"
