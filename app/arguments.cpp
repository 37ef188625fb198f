#include "app/arguments.h"

#include "app/terminal_text.h"

#include <cstring>

namespace App {

namespace {

constexpr char16_t kEscapedByte = 0xDC00;

// Length of the valid UTF-8 sequence at `s` (`n` bytes left), 0 when none:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
int sequenceLength(const unsigned char* s, size_t n)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (n < size_t(length) || s[1] < low || s[1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (s[k] < 0x80 || s[k] > 0xBF)
            return 0;
    }
    return length;
}

char32_t codePoint(const unsigned char* s, int length)
{
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = s[0] & kLeadBits[length];
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (s[k] & 0x3F);
    return c;
}

// A kept byte is a lone surrogate: one that follows a high surrogate is the
// second half of a character outside the basic plane.
bool isEscapedByte(const QString& text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    return c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF &&
           (i == 0 || !text.at(i - 1).isHighSurrogate());
}

} // namespace

QString decodeArgument(const char* bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    const size_t n = std::strlen(bytes);
    QString text;
    text.reserve(qsizetype(n));
    for (size_t i = 0; i < n;) {
        const int length = sequenceLength(s + i, n - i);
        if (length == 0) {
            text += QChar(char16_t(kEscapedByte + s[i]));
            ++i;
            continue;
        }
        // Not QString::fromUcs4: it takes a leading U+FEFF for a byte-order mark.
        const char32_t c = codePoint(s + i, length);
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
        i += size_t(length);
    }
    return text;
}

bool isUsableName(const QString& argument)
{
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (isEscapedByte(argument, i))
            return false;
    }
    return true;
}

QString shownArgument(const QString& argument)
{
    QString shown;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        if (isEscapedByte(argument, i))
            shown +=
                QStringLiteral("\\x%1").arg(c.unicode() - kEscapedByte, 2, 16, QLatin1Char('0'));
        else
            shown += App::escapeControls(QStringView(&c, 1));
    }
    return shown;
}

} // namespace App
