#include "core/rftsfso.h"

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/large_block.h"

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RFTSFSO {

namespace {

qsizetype countLineFeeds(const char* bytes, qsizetype count)
{
    qsizetype n = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= count) {
        // Up to 255 blocks per round, so that no byte counter overflows.
        __m128i counts = zero;
        for (int round = 0; round < 255 && i + 16 <= count; ++round, i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(b, lf));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    for (; i < count; ++i)
        n += bytes[i] == '\n';
    return n;
}

} // namespace

// Every line shares one block holding the whole decoded text, each line
// followed by a NUL as every string's text is: one allocation per file
// instead of one per line. A line that is changed gets its own copy.
std::vector<QString> ReadLines(const QString& path)
{
    QStringPrivate text;
    qsizetype used = 0;
    qsizetype breaks = 0;
    Platform::Fs::readFileInPieces(
        path,
        [&](qsizetype size) {
            if (size == 0)
                return;
            auto block = QTypedArrayData<char16_t>::allocate(size + 1);
            if (!block.first)
                throw std::bad_alloc();
            text = QStringPrivate(block.first, block.second, 0);
            Platform::prepareLargeBlock(block.second, size_t(size + 1) * sizeof(char16_t));
        },
        [&](const char* bytes, qsizetype count) {
            Platform::CodePage::decodeInto(bytes, count, text.data() + used);
            breaks += countLineFeeds(bytes, count);
            used += count;
        });

    std::vector<QString> lines;
    if (used == 0) {
        lines.emplace_back();
        return lines;
    }
    char16_t* const chars = text.data();
    chars[used] = u'\0';
    lines.reserve(size_t(breaks) + 1);
    Platform::prepareLargeBlock(lines.data(), lines.capacity() * sizeof(QString));
    qsizetype start = 0;
    while (start < used) {
        qsizetype nl = QStringView(chars + start, used - start).indexOf(u'\n');
        nl = nl < 0 ? used : start + nl;
        const qsizetype end = (nl > start && nl < used && chars[nl - 1] == u'\r') ? nl - 1 : nl;
        if (end == start) {
            lines.emplace_back(qsizetype(0), Qt::Uninitialized);
        } else {
            chars[end] = u'\0';
            QStringPrivate line(text);
            line.ptr = chars + start;
            line.size = end - start;
            lines.emplace_back(std::move(line));
        }
        start = nl + 1;
    }
    return lines;
}

std::vector<QString> ReadWholeFile(const QString& path)
{
    const QByteArray bytes = Platform::Fs::readFile(path);
    std::vector<QString> pieces;
    pieces.reserve(size_t(bytes.size() / kPieceLength + 1));
    for (qsizetype at = 0; at < bytes.size(); at += kPieceLength)
        pieces.push_back(Platform::CodePage::decode(bytes.constData() + at,
                                                    qMin(kPieceLength, bytes.size() - at)));
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

} // namespace RFTSFSO
