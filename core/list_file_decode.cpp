#include "core/list_file_decode.h"

#include "platform/code_page.h"

#include <QStringDecoder>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RFTSFSO {

// Linux editors write UTF-8, Windows editors wrote the single-byte code page,
// and text in that code page beyond ASCII is practically never valid UTF-8.
// A line that begins with the mark is read byte by byte, so the mark stays
// visible (Qt's UTF-8 decoding drops it).
bool readsAsUtf8(QByteArrayView line)
{
    return !line.startsWith("\xEF\xBB\xBF") && line.isValidUtf8();
}

namespace {

constexpr qsizetype kBlock = 16;
// Room for the ends of 64 Mi lines: 256 MiB of address space held narrow.
constexpr size_t kMostEndsReserved = size_t(1) << 26;

// The bytes up to the first break in a block, widened.
struct Stretch {
    qsizetype length; // bytes before the break, or all looked at
    bool high;        // one of them is beyond ASCII
};

bool isBreak(unsigned char b)
{
    return b == '\r' || b == '\n';
}

// Widens up to `available` bytes (at most a block) into `out`, stopping at
// the first break.
Stretch scanPlain(const unsigned char* in, qsizetype available, char16_t* out)
{
    const qsizetype count = qMin(available, kBlock);
    bool high = false;
    for (qsizetype k = 0; k < count; ++k) {
        if (isBreak(in[k]))
            return {k, high};
        out[k] = in[k];
        high = high || in[k] >= 0x80;
    }
    return {count, high};
}

#if defined(__SSE2__)
// The same for a whole block: all sixteen bytes are widened, the characters
// past a break are written over by the next line.
Stretch scanVector(const unsigned char* in, char16_t* out)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    const auto breakBits = unsigned(_mm_movemask_epi8(breaks));
    const auto highBits = unsigned(_mm_movemask_epi8(bytes));
    if (breakBits == 0)
        return {kBlock, highBits != 0};
    const auto first = unsigned(__builtin_ctz(breakBits));
    return {qsizetype(first), (highBits & ((1u << first) - 1)) != 0};
}
#endif

// Writes the lines as the bytes are looked through: every byte is first
// widened to the character it is in ASCII and Latin-1; a line with a byte
// beyond ASCII is decoded again over its widened copy once its end is found.
class LineWriter {
public:
    LineWriter(QByteArrayView bytes, ListFileLines& lines)
        : m_in(reinterpret_cast<const unsigned char*>(bytes.data())), m_size(bytes.size()),
          m_lines(lines), m_lineStart(reinterpret_cast<char16_t*>(lines.next())), m_out(m_lineStart)
    {
    }

    template <bool kVector> void run()
    {
        while (m_at < m_size) {
            Stretch s;
#if defined(__SSE2__)
            if (kVector && m_size - m_at >= kBlock)
                s = scanVector(m_in + m_at, m_out);
            else
#endif
                s = scanPlain(m_in + m_at, m_size - m_at, m_out);
            m_at += s.length;
            m_out += s.length;
            m_high = m_high || s.high;
            if (m_at < m_size && isBreak(m_in[m_at]))
                lineBreak();
        }
        // A break at the very end adds no empty line; no bytes give one.
        if (m_at > m_lineFrom || m_lines.size() == 0)
            endLine();
    }

private:
    void lineBreak()
    {
        endLine();
        const bool crlf = m_in[m_at] == '\r' && m_at + 1 < m_size && m_in[m_at + 1] == '\n';
        m_at += crlf ? 2 : 1;
        m_lineFrom = m_at;
    }

    void endLine()
    {
        if (m_high) {
            const QByteArrayView line(m_in + m_lineFrom, m_at - m_lineFrom);
            QChar* const start = reinterpret_cast<QChar*>(m_lineStart);
            QChar* const end =
                readsAsUtf8(line) ? m_utf8.appendToBuffer(start, line)
                                  : Platform::CodePage::decodeInto(line.data(), line.size(), start);
            m_out = reinterpret_cast<char16_t*>(end);
            m_high = false;
        }
        m_lines.endLine(reinterpret_cast<const QChar*>(m_out));
        m_lineStart = m_out;
    }

    const unsigned char* const m_in;
    const qsizetype m_size;
    ListFileLines& m_lines;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                    QStringDecoder::Flag::Stateless};
    char16_t* m_lineStart; // where the current line's characters begin
    char16_t* m_out;       // where the next character goes
    qsizetype m_at = 0;    // the next byte to look at
    qsizetype m_lineFrom = 0;
    bool m_high = false; // a byte beyond ASCII in the current line so far
};

} // namespace

ListFileLines decodeLines(QByteArrayView bytes, ByteScan scan)
{
    // Neither decoding makes more characters than there are bytes, and no
    // file has more lines than bytes and one. The ends' room for that many is
    // untouched until used, which costs less than counting the lines first;
    // past the cap, a file of that many lines grows the ends.
    const auto mostLines = size_t(bytes.size()) + 1;
    ListFileLines lines(bytes.size(), std::min(mostLines, kMostEndsReserved));
    LineWriter writer(bytes, lines);
    if (scan == ByteScan::Vector)
        writer.run<true>();
    else
        writer.run<false>();
    lines.squeeze();
    return lines;
}

} // namespace RFTSFSO
