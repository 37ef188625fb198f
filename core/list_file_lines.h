#pragma once

#include "core/end_array.h"

#include <QString>

#include <cstring>
#include <limits>

namespace RFTSFSO {

// A list file's lines, held compactly: the decoded text once, the lines one
// after another in it without their breaks, and where each one ends. An end
// takes four bytes while the text fits in 4 Gi characters, eight beyond, so a
// short line costs little more than its characters. The lines are written in
// order while the file is read.
class ListFileLines {
public:
    static constexpr qsizetype kNarrowLimit = std::numeric_limits<quint32>::max();

    ListFileLines() = default;
    // Room for `room` characters in all and for the ends of `expectedLines`
    // lines; the ends' room is touched only as lines are written, so a
    // generous guess costs address space alone. With more room than
    // `narrowLimit` the ends are held wide (tests lower the limit to reach
    // that with a small text).
    ListFileLines(qsizetype room, size_t expectedLines, qsizetype narrowLimit = kNarrowLimit);

    ListFileLines(ListFileLines&&) noexcept = default;
    ListFileLines& operator=(ListFileLines&&) noexcept = default;
    ListFileLines(const ListFileLines&) = delete;
    ListFileLines& operator=(const ListFileLines&) = delete;

    qsizetype size() const
    {
        return m_wide ? qsizetype(m_wideEnds.size()) : qsizetype(m_narrowEnds.size());
    }
    // The view stays valid while the object lives and no line is added or
    // sieved, also when the object moves.
    QStringView at(qsizetype i) const
    {
        const qsizetype begin = i > 0 ? endOf(i - 1) : 0;
        return QStringView(m_text.constData() + begin, endOf(i) - begin);
    }
    bool isWide() const { return m_wide; }

    // Where the next line's characters go, within the room made.
    QChar* next() { return m_text.data() + m_used; }
    // The line written from next() ends at `end`.
    void endLine(const QChar* end)
    {
        m_used = end - m_text.constData();
        if (m_wide)
            m_wideEnds.push_back(m_used);
        else
            m_narrowEnds.push_back(quint32(m_used));
    }
    // Gives back the room no line has used.
    void squeeze();

    // Keeps the lines for which keptLength(line) gives a length (0 up to the
    // line's own), each cut to that length, in their order and in the same
    // storage; -1 drops the line. Then gives back the room left.
    template <typename KeptLength> void sieve(KeptLength&& keptLength)
    {
        if (m_wide)
            sieveEnds(m_wideEnds, keptLength);
        else
            sieveEnds(m_narrowEnds, keptLength);
        squeeze();
    }

private:
    qsizetype endOf(qsizetype i) const
    {
        return m_wide ? qsizetype(m_wideEnds[size_t(i)]) : qsizetype(m_narrowEnds[size_t(i)]);
    }

    // A kept line never starts after where it was read, so moving it down
    // overwrites only lines already looked at.
    template <typename End, typename KeptLength>
    void sieveEnds(EndArray<End>& ends, KeptLength& keptLength)
    {
        QChar* const text = m_used > 0 ? m_text.data() : nullptr;
        size_t kept = 0;
        qsizetype begin = 0;
        qsizetype out = 0;
        End* const at = ends.data();
        for (size_t i = 0; i < ends.size(); ++i) {
            const qsizetype end = qsizetype(at[i]);
            const qsizetype length =
                keptLength(QStringView(text ? text + begin : nullptr, end - begin));
            Q_ASSERT(length <= end - begin);
            if (length >= 0) {
                if (out != begin && length > 0)
                    std::memmove(text + out, text + begin, size_t(length) * sizeof(QChar));
                out += length;
                at[kept++] = End(out);
            }
            begin = end;
        }
        ends.truncate(kept);
        m_used = out;
    }

    QString m_text;
    EndArray<quint32> m_narrowEnds;
    EndArray<qint64> m_wideEnds;
    qsizetype m_used = 0; // characters
    bool m_wide = false;
};

} // namespace RFTSFSO
