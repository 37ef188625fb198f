// Main::CollapseBackslashes on arbitrary text, checked run by run: every
// other character is kept as it is, a run of n backslashes becomes n/2
// rounded up, and a leading run (of any length) becomes exactly two.
#include "core/path_helpers.h"
#include "fuzz_support.h"

#include <utility>
#include <vector>

namespace {

// The text as runs: (character, count), backslash runs merged, every other
// character a run of its own.
std::vector<std::pair<char16_t, qsizetype>> runs(const QString& s)
{
    std::vector<std::pair<char16_t, qsizetype>> out;
    for (const QChar c : s) {
        if (c == u'\\' && !out.empty() && out.back().first == u'\\')
            ++out.back().second;
        else
            out.emplace_back(c.unicode(), 1);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes per UTF-16 code unit, so any code unit (lone surrogates too)
    // can appear; a small alphabet gives the backslash runs a fair chance.
    QString in;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = char16_t(data[i] | (data[i + 1] << 8));
        in += (u & 0x8000) ? QChar(u"\\a:. "[u % 5]) : QChar(u);
    }
    const QString out = Main::CollapseBackslashes(in);

    auto want = runs(in);
    if (!want.empty() && want.front().first == u'\\')
        want.front().second = 2;
    for (size_t i = in.startsWith(u'\\') ? 1 : 0; i < want.size(); ++i) {
        if (want[i].first == u'\\')
            want[i].second = (want[i].second + 1) / 2;
    }
    if (runs(out) != want)
        Fuzz::fail("runs of backslashes collapsed wrongly", in);

    // A text without doubled backslashes (past a leading pair) stays as it is.
    const QString again = Main::CollapseBackslashes(out);
    const bool noPairs = !QStringView(out).mid(out.startsWith(u'\\') ? 2 : 0).contains(u"\\\\");
    if (noPairs && again != out)
        Fuzz::fail("a collapsed text without pairs changed", out);
    return 0;
}
