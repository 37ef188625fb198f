#include "core/rftsfso.h"

#include "core/code_page.h"
#include "core/line_breaks.h"
#include "core/list_file_decode.h"
#include "platform/file_reading.h"

#include <QByteArrayView>

namespace RFTSFSO {

namespace {

QString lineText(QByteArrayView bytes)
{
    if (readsAsUtf8(bytes))
        return QString::fromUtf8(bytes);
    return Core::CodePage::decode(bytes.data(), bytes.size());
}

// How many bytes at the end of a cut line start a UTF-8 sequence that the cut
// left incomplete; they are judged with the rest of the line, unread.
qsizetype incompleteTail(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, bytes.size()); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const qsizetype needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return back < needs ? back : 0;
    }
    return 0;
}

} // namespace

ListFileLines ReadLines(const Platform::Environment& env, const QString& path)
{
    Platform::Fs::FileReader file(env, path);
    return decodeInPieces(file.size(),
                          [&](char* into, qsizetype most) { return file.read(into, most); });
}

namespace {

// How far past the bytes the preview needs a cut line is read on to decide
// its code page as the run will: to its end or its first byte that is not
// UTF-8, whichever comes first.
constexpr qsizetype kReadOnForCutLine = 1024 * 1024;

// Whether the cut line that starts at `lineStart` reads as UTF-8. The bytes
// read (`seen`, less a sequence the cut left incomplete) decide when they
// are not; otherwise the file is read on up to the bound. A line longer than
// that is taken as UTF-8 when all of it that was read is.
bool cutLineReadsAsUtf8(const Platform::Environment& env, const QString& path, QByteArrayView seen,
                        qsizetype lineStart, qsizetype limit)
{
    if (!readsAsUtf8(seen.chopped(incompleteTail(seen))))
        return false;
    const qsizetype bound = limit + kReadOnForCutLine;
    const QByteArray more = Platform::Fs::readFile(env, path, bound + 1);
    const bool goesOn = more.size() > bound;
    QByteArrayView line = QByteArrayView(more).first(qMin(more.size(), bound));
    line = line.sliced(qMin(lineStart, line.size()));
    qsizetype end = line.size();
    for (const char lineBreak : {'\n', '\r'}) {
        const qsizetype at = line.indexOf(lineBreak);
        if (at >= 0)
            end = qMin(end, at);
    }
    if (end == line.size() && goesOn) // past the bound: judged on what was read
        return readsAsUtf8(line.chopped(incompleteTail(line)));
    return readsAsUtf8(line.first(end));
}

} // namespace

std::vector<QString> ReadWholeFile(const Platform::Environment& env, const QString& path,
                                   qsizetype maxPieces)
{
    // A character takes at most three bytes per UTF-16 unit, and a cut may
    // leave up to three bytes of one undecided; one byte more tells whether
    // the file goes on.
    const qsizetype limit = maxPieces < 0 ? -1 : maxPieces * kPieceLength * 3 + 3;
    QByteArray bytes = Platform::Fs::readFile(env, path, limit < 0 ? -1 : limit + 1);
    const bool cut = limit >= 0 && bytes.size() > limit;
    if (cut)
        bytes.truncate(limit);

    QString text;
    text.reserve(bytes.size());
    Core::LineSplitter splitter(bytes);
    QByteArrayView line;
    QByteArrayView lineBreak;
    while (splitter.next(line, lineBreak)) {
        if (cut && lineBreak.isEmpty()) {
            // The last line read, cut: decoded as the run decodes the whole
            // line, shown less a sequence the cut left incomplete.
            const qsizetype lineStart = line.data() - bytes.constData();
            text += cutLineReadsAsUtf8(env, path, line, lineStart, limit)
                        ? QString::fromUtf8(line.chopped(incompleteTail(line)))
                        : Core::CodePage::decode(line.data(), line.size());
        } else {
            text += lineText(line);
        }
        text += QLatin1String(lineBreak.data(), lineBreak.size());
    }

    qsizetype count = (text.size() + kPieceLength - 1) / kPieceLength;
    if (maxPieces >= 0)
        count = qMin(count, maxPieces);
    std::vector<QString> pieces;
    pieces.reserve(size_t(count) + 1);
    for (qsizetype i = 0; i < count; ++i)
        pieces.push_back(text.mid(i * kPieceLength, kPieceLength));
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

} // namespace RFTSFSO
