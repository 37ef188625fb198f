/*
 * Writes one progress line to err, rewritten in place: each text starts with a carriage return and
 * is padded with blanks to the previous width. due() limits rewrites using the given clock or an
 * elapsed timer, and clear() erases the line before other output.
 */
#include "app/progress_line.h"

#include <QIODevice>

namespace App {

ProgressLine::ProgressLine(QIODevice& err, bool enabled, int interval, std::function<qint64()> now)
    : m_err(err), m_enabled(enabled), m_interval(interval), m_now(std::move(now))
{
    if (!m_now) {
        m_clock.start();
        m_now = [this] { return m_clock.elapsed(); };
    }
}

bool ProgressLine::due()
{
    if (!m_enabled)
        return false;
    const qint64 now = m_now();
    // The first line is always due; later ones only once interval ms have passed since the last
    // shown, e.g. with 250, a call at 200 after one at 0 is skipped.
    if (m_any && now - m_last < m_interval)
        return false;
    m_any = true;
    m_last = now;
    return true;
}

void ProgressLine::show(QString text)
{
    const int width = int(text.size());
    // Blanks over what a longer line before left behind.
    text = u'\r' + text + QString(qMax(0, m_width - width), u' ');
    m_width = width;
    m_err.write(text.toUtf8());
    m_shown = true;
}

void ProgressLine::update(const Core::RunCounts& counts)
{
    if (!due())
        return;
    QString text = QStringLiteral("%1 lines read").arg(counts.linesRead);
    // The folder part appears only once there are folders to do.
    if (counts.foldersToDo > 0)
        text += QStringLiteral(", %1 of %2 folders done")
                    .arg(counts.foldersDone)
                    .arg(counts.foldersToDo);
    show(text);
}

void ProgressLine::updateRemoval(qint64 done, qint64 total)
{
    if (due())
        show(QStringLiteral("%1 of %2 folders removed").arg(done).arg(total));
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    // Blanks the whole last width, then returns to the margin.
    m_err.write((u'\r' + QString(m_width, u' ') + u'\r').toUtf8());
    m_shown = false;
    m_width = 0;
}

} // namespace App
