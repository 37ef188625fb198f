#include "core/list_file_decode.h"

#include "core/code_page.h"
#include "core/line_breaks.h"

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
struct WidenedBytes {
    qsizetype length; // bytes before the break, or all looked at
    bool high;        // one of them is beyond ASCII
};

bool isBreak(unsigned char b)
{
    return b == '\r' || b == '\n';
}

// Widens up to `available` bytes (at most a block) into `out`, stopping at
// the first break.
WidenedBytes scanPlain(const unsigned char* in, qsizetype available, char16_t* out)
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
WidenedBytes scanVector(const unsigned char* in, char16_t* out)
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

// Where the look through the bytes stands.
struct Cursor {
    qsizetype at;  // the next byte to look at
    char16_t* out; // where the next character goes
    bool high;     // a byte beyond ASCII in the current line so far
};

// Widens the bytes from the cursor on up to the next break or the end.
template <bool kVector> Cursor widenToBreak(const unsigned char* in, qsizetype size, Cursor c)
{
    for (;;) {
        WidenedBytes s;
#if defined(__SSE2__)
        if (kVector && size - c.at >= kBlock)
            s = scanVector(in + c.at, c.out);
        else
#endif
            s = scanPlain(in + c.at, size - c.at, c.out);
        c.at += s.length;
        c.out += s.length;
        c.high = c.high || s.high;
        if (s.length < kBlock || c.at == size)
            return c;
    }
}

// Writes the lines as the bytes are looked through: every byte is first
// widened to the character it is in ASCII and Latin-1; a line with a byte
// beyond ASCII is decoded again over its widened copy once its end is found.
class LineWriter {
public:
    LineWriter(QByteArrayView bytes, ListFileLines& lines)
        : m_bytes(bytes), m_in(reinterpret_cast<const unsigned char*>(bytes.data())),
          m_size(bytes.size()), m_lines(lines)
    {
    }

    // Writes the lines the bytes complete, all of them when they are the
    // last; gives the bytes used.
    template <bool kVector> qsizetype run(bool last)
    {
        Cursor c{0, reinterpret_cast<char16_t*>(m_lines.next()), false};
        qsizetype lineFrom = 0;
        while (c.at < m_size) {
            c = widenToBreak<kVector>(m_in, m_size, c);
            // The line goes on, or an LF may follow the CR, in bytes to come.
            if (c.at == m_size)
                break;
            const qsizetype breakSize = Core::lineBreakLength(m_bytes, c.at, !last);
            if (breakSize == 0)
                break;
            c.out = endLine(lineFrom, c);
            c.at += breakSize;
            c.high = false;
            lineFrom = c.at;
        }
        if (!last)
            return lineFrom;
        // A break at the very end adds no empty line; no bytes give one.
        if (c.at > lineFrom || m_lines.size() == 0)
            endLine(lineFrom, c);
        return m_size;
    }

private:
    // Ends the line from `lineFrom` to the cursor; gives where its
    // characters end.
    char16_t* endLine(qsizetype lineFrom, const Cursor& c)
    {
        char16_t* end = c.out;
        if (c.high) {
            const QByteArrayView line(m_in + lineFrom, c.at - lineFrom);
            // The line's characters start where its bytes' widened copy does.
            QChar* const start = reinterpret_cast<QChar*>(c.out - (c.at - lineFrom));
            QChar* const decoded =
                readsAsUtf8(line) ? m_utf8.appendToBuffer(start, line)
                                  : Core::CodePage::decodeInto(line.data(), line.size(), start);
            end = reinterpret_cast<char16_t*>(decoded);
        }
        m_lines.endLine(reinterpret_cast<const QChar*>(end));
        return end;
    }

    const QByteArrayView m_bytes;
    const unsigned char* const m_in;
    const qsizetype m_size;
    ListFileLines& m_lines;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                    QStringDecoder::Flag::Stateless};
};

template <bool kVector> qsizetype writeLines(QByteArrayView bytes, ListFileLines& lines, bool last)
{
    LineWriter writer(bytes, lines);
    return writer.run<kVector>(last);
}

qsizetype writeLines(QByteArrayView bytes, ListFileLines& lines, ByteScan scan, bool last)
{
    return scan == ByteScan::Vector ? writeLines<true>(bytes, lines, last)
                                    : writeLines<false>(bytes, lines, last);
}

} // namespace

// Neither decoding makes more characters than there are bytes, and no file
// has more lines than bytes and one. The ends' room for that many is
// untouched until used, which costs less than counting the lines first; past
// the cap, a file of that many lines grows the ends.
ListFileDecoder::ListFileDecoder(qsizetype size, ByteScan scan)
    : m_lines(size, std::min(size_t(size) + 1, kMostEndsReserved)), m_scan(scan)
{
}

qsizetype ListFileDecoder::decode(QByteArrayView bytes)
{
    return writeLines(bytes, m_lines, m_scan, false);
}

ListFileLines ListFileDecoder::finish(QByteArrayView bytes)
{
    writeLines(bytes, m_lines, m_scan, true);
    m_lines.squeeze();
    return std::move(m_lines);
}

ListFileLines decodeLines(QByteArrayView bytes, ByteScan scan)
{
    return ListFileDecoder(bytes.size(), scan).finish(bytes);
}

} // namespace RFTSFSO
