#pragma once

#include "core/list_file_lines.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

// Turning a list file's bytes into its lines (see core/rftsfso.h for the
// rules both readers follow).
namespace RFTSFSO {

// Whether a line's bytes are read as UTF-8: they are valid UTF-8 and do not
// begin with the byte-order mark. Any other line is read as Windows-1252.
bool readsAsUtf8(QByteArrayView line);

// How the bytes are looked through: sixteen at a time with the processor's
// vector instructions where it has them, or one by one. Both give the same
// lines; the plain way serves other processors, and tests compare the two.
// The vector way holds the figure "read 1,000,000 lines (50 MB) vs
// bare_read" of bench/compare.sh: the plain way took 1.84 times as long
// (40 interleaved rounds, 14 Dec 2026).
enum class ByteScan { Vector, Plain };

// Decodes a list file's bytes into lines as they arrive: cut at CR LF, LF and
// a lone CR, each line decoded on its own.
class ListFileDecoder {
public:
    // For at most `size` bytes in all.
    explicit ListFileDecoder(qsizetype size, ByteScan scan = ByteScan::Vector);

    // Decodes the lines that `bytes` completes; gives how many bytes they
    // took. The rest, a line not yet complete, comes again at the start of
    // the next bytes.
    qsizetype decode(QByteArrayView bytes);
    // Decodes the last bytes, all of them, and gives the lines. Never empty:
    // no bytes at all give one empty line.
    ListFileLines finish(QByteArrayView bytes);

private:
    ListFileLines m_lines;
    ByteScan m_scan;
};

// The bytes read at once.
inline constexpr qsizetype kReadPiece = 256 * 1024;

// Reads and decodes at most `size` bytes a piece at a time, so that the bytes
// stay in the processor's cache between their reading and their decoding:
// `read(into, most)` puts up to `most` bytes there and gives how many, fewer
// only at the end. A line longer than a piece grows the piece.
template <typename Read>
ListFileLines decodeInPieces(qsizetype size, Read&& read, qsizetype piece = kReadPiece,
                             ByteScan scan = ByteScan::Vector)
{
    ListFileDecoder decoder(size, scan);
    QByteArray buffer(qMax<qsizetype>(1, qMin(size, piece)), Qt::Uninitialized);
    qsizetype held = 0; // bytes of a line not yet complete, at the start
    for (;;) {
        if (held == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qsizetype got = read(buffer.data() + held, buffer.size() - held);
        if (got == 0)
            break;
        held += got;
        const qsizetype used = decoder.decode(QByteArrayView(buffer.constData(), held));
        held -= used;
        std::memmove(buffer.data(), buffer.constData() + used, size_t(held));
    }
    return decoder.finish(QByteArrayView(buffer.constData(), held));
}

// The bytes cut into lines and decoded in one piece.
ListFileLines decodeLines(QByteArrayView bytes, ByteScan scan = ByteScan::Vector);

} // namespace RFTSFSO
