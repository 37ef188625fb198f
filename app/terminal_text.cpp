/*
 * Escapes control characters one UTF-16 unit at a time.
 */
#include "app/terminal_text.h"

#include "platform/window_services.h"

namespace App {

namespace {

bool isControl(char16_t c)
{
    // C0 below 0x20, DEL at 0x7f and C1 up to 0x9f.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

QString escapeControls(QStringView text, bool keepLineFeeds)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c) || (keepLineFeeds && c == u'\n')) {
            out += ch;
            continue;
        }
        // Two hex digits always suffice, since no escaped unit is above 0x9f; e.g. ESC becomes
        // \x1b.
        out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString boxTextForTerminal(const QString& text)
{
    return escapeControls(Platform::withLineFeeds(text), true);
}

} // namespace App
