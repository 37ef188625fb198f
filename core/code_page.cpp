/*
 * Converts between single bytes and UTF-16 units through one 256-entry table, built on first use
 * and shared by every call. Decoding looks each byte up in the table, and encoding reverses the
 * lookup.
 */
#include "core/code_page.h"

namespace Core::CodePage {

namespace {

// 0x80..0x9F; the rest of the byte range is the same as Latin-1.
// clang-format off
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

struct Table {
    char16_t chars[256];
    // Bytes 0x80..0x9F take their character from kHighControls. Every other byte maps to its own
    // value, e.g. byte 0x41 gives U+0041.
    Table()
    {
        for (int b = 0; b < 256; ++b)
            chars[b] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char16_t(b);
    }
};

const Table& table()
{
    // The function-local static is built once, on the first call, even if threads race to make
    // that call.
    static const Table t;
    return t;
}

// Decodes size bytes into the size characters at out.
void decodeInto(const char* data, qsizetype size, char16_t* out) noexcept
{
    const auto* src = reinterpret_cast<const unsigned char*>(data);
    const char16_t* map = table().chars;
    for (qsizetype i = 0; i < size; ++i)
        out[i] = map[src[i]];
}

} // namespace

QChar toUnicode(unsigned char byte)
{
    return QChar(table().chars[byte]);
}

QChar* decodeInto(const char* data, qsizetype size, QChar* out) noexcept
{
    decodeInto(data, size, reinterpret_cast<char16_t*>(out));
    return out + size;
}

QString decode(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    // Writing all size characters fills every position the uninitialized string left open.
    decodeInto(data, size, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

unsigned char fromUnicode(QChar c)
{
    const char16_t u = c.unicode();
    // The range test returns directly. Other characters search the 32 table entries, e.g.
    // kHighControls[3] gives byte 0x83.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

QByteArray encode(const QString& text)
{
    // One byte per UTF-16 unit, so the output length equals text.size().
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(fromUnicode(text[i]));
    return out;
}

} // namespace Core::CodePage
