#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code page of list files written on Windows: Windows-1252,
// one byte to one character. The five bytes the code page leaves undefined
// map to the C1 control of the same value, as Windows does.
namespace Core::CodePage {

QChar toUnicode(unsigned char byte);
QString decode(const char* data, qsizetype size);
// The same into a buffer of at least `size` characters; gives the end.
QChar* decodeInto(const char* data, qsizetype size, QChar* out) noexcept;
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// The code page's byte for a character; 63 ("?") when it has none.
unsigned char fromUnicode(QChar c);
QByteArray encode(const QString& text);

} // namespace Core::CodePage
