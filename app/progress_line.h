#pragma once

#include "core/creation_run.h"

#include <QElapsedTimer>

#include <functional>

class QIODevice;

namespace App {

// One line of progress on a terminal, rewritten in place at most every
// `interval` ms; nothing at all when not enabled (a pipe or a file).
class ProgressLine {
public:
    // now: milliseconds from any fixed start; the monotonic clock unless given.
    ProgressLine(QIODevice& err, bool enabled, int interval = 250,
                 std::function<qint64()> now = {});

    void update(const Core::RunCounts& counts);
    // For --undo: `done` of the `total` recorded folders dealt with.
    void updateRemoval(qint64 done, qint64 total);
    // Takes the line off the screen, so other output starts at the margin.
    void clear();

private:
    // Whether a line is due now; then it counts as shown.
    bool due();
    void show(QString text);

    QIODevice& m_err;
    bool m_enabled;
    int m_interval;
    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_shown = false;
    bool m_any = false;
    int m_width = 0;
};

} // namespace App
