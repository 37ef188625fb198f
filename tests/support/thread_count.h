#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QString>

#include <chrono>
#include <thread>

// The threads the test process has now, to prove a run leaves none behind.
inline int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// The thread count once it has come down to `before` or below, or the last
// count seen when `timeout` runs out first. A joined thread may still be
// listed for a moment (join returns when its exit is signalled, before the
// kernel drops it), and a thread of the test framework may come and go
// meanwhile, so "no thread of the run outlives it" reads
// QCOMPARE_LE(threadCountSettled(before), before).
inline int threadCountSettled(int before,
                              std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const QDeadlineTimer deadline(timeout);
    int now = threadCount();
    while (now > before && !deadline.hasExpired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now = threadCount();
    }
    return now;
}
