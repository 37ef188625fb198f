#pragma once

#include <QByteArrayView>

#include <cstring>

// Where the lines of a text end: at CR LF, LF or a lone CR, the break no part
// of the line. The list file readers and the settings file cut lines this
// way; the list decoder finds its breaks while it widens the bytes, and takes
// their length from here.
namespace Core {

// The length of the break that starts at `at` (a CR or an LF): 2 for CR LF,
// else 1. While more bytes are to come (`more`), a CR that ends these has
// 0: it is undecided, as an LF may follow.
inline qsizetype lineBreakLength(QByteArrayView bytes, qsizetype at, bool more = false)
{
    if (bytes[at] != '\r')
        return 1;
    if (at + 1 < bytes.size())
        return bytes[at + 1] == '\n' ? 2 : 1;
    return more ? 0 : 1;
}

// Cuts bytes into lines. Each search covers only what is left, and the next
// LF is remembered, so a text of CRs alone is cut in one pass.
class LineSplitter {
public:
    explicit LineSplitter(QByteArrayView bytes, qsizetype from = 0) : m_bytes(bytes), m_at(from) {}

    // The next line and the break after it (empty for a last line without
    // one); false when the bytes are used up.
    bool next(QByteArrayView& line, QByteArrayView& lineBreak)
    {
        const qsizetype size = m_bytes.size();
        if (m_at >= size)
            return false;
        const char* const data = m_bytes.data();
        if (m_lf < m_at) {
            const void* lf = std::memchr(data + m_at, '\n', size_t(size - m_at));
            m_lf = lf ? static_cast<const char*>(lf) - data : size;
        }
        const void* cr = std::memchr(data + m_at, '\r', size_t(m_lf - m_at));
        const qsizetype end = cr ? static_cast<const char*>(cr) - data : m_lf;
        const qsizetype breakSize = end < size ? lineBreakLength(m_bytes, end) : 0;
        line = m_bytes.sliced(m_at, end - m_at);
        lineBreak = m_bytes.sliced(end, breakSize);
        m_at = end + breakSize;
        return true;
    }
    // Where the next line starts.
    qsizetype position() const { return m_at; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at;
    qsizetype m_lf = -1;
};

} // namespace Core
