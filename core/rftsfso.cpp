#include "core/rftsfso.h"

#include "platform/code_page.h"
#include "platform/file_system.h"

#include <cstring>

namespace RFTSFSO {

std::vector<QString> ReadLines(const QString& path)
{
    const QByteArray bytes = Platform::Fs::readFile(path);
    std::vector<QString> lines;
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* start = begin;
    while (start < end) {
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
        if (!nl) {
            lines.push_back(Platform::CodePage::decode(start, end - start));
            break;
        }
        const char* lineEnd = (nl > start && nl[-1] == '\r') ? nl - 1 : nl;
        lines.push_back(Platform::CodePage::decode(start, lineEnd - start));
        start = nl + 1;
    }
    if (lines.empty())
        lines.emplace_back();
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
