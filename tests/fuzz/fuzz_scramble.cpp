// ScrambleText and UnscrambleText: for every text whose characters have
// codes 1 to 255, and for texts holding characters outside the code page,
// unscrambling the scrambled text with the same key gives the text back;
// scrambled code-page characters keep codes 1 to 255.
#include "core/code_page.h"
#include "fuzz_support.h"
#include "shell/sample_files.h"
#include "support/scripted_window_services.h"

namespace {

bool inCodePage(QChar c)
{
    return Core::CodePage::toUnicode(Core::CodePage::fromUnicode(c)) == c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: the key's length (0 means the program's own key); then the
    // key's bytes; the rest is the text. Byte 1's low bit: text as code-page
    // bytes, or as raw UTF-16 code units (characters outside the code page).
    const size_t keyLength = data[0] % 16;
    const bool wide = data[1] & 1;
    size_t at = 2;
    QString key = QString::fromUtf16(Shell::kSampleKey);
    if (keyLength > 0) {
        key.clear();
        for (; at < size && key.size() < qsizetype(keyLength); ++at)
            key += Core::CodePage::toUnicode(data[at]);
    }
    QString text;
    for (; at < size; ++at) {
        if (wide && at + 1 < size) {
            const char16_t u = char16_t(data[at] | (data[at + 1] << 8));
            ++at;
            if (u != 0)
                text += QChar(u);
        } else if (data[at] != 0) {
            text += Core::CodePage::toUnicode(data[at]);
        }
    }

    Platform::ScriptedWindowServices services;
    const QString scrambled = Shell::ScrambleText(text, key, services);
    if (scrambled.size() != text.size())
        Fuzz::fail("scrambling changed the length", text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!inCodePage(text[i])) {
            if (scrambled[i] != text[i])
                Fuzz::fail("a character outside the code page was changed", text);
        } else if (!inCodePage(scrambled[i]) || Core::CodePage::fromUnicode(scrambled[i]) == 0) {
            Fuzz::fail("a scrambled character has no code from 1 to 255", text);
        }
    }
    const QString back = Shell::UnscrambleText(scrambled, key, services);
    if (back != text)
        Fuzz::fail("unscrambling did not give the text back", text);
    if (services.processEventsCount != 2 * text.size())
        Fuzz::fail("events were not let through once per character", text);
    return 0;
}
