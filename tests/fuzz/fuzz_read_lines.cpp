// The list file readers on arbitrary bytes: ReadLines and ReadWholeFile must
// agree with a plain decoding of the file, whatever it holds.
#include "core/rftsfso.h"
#include "fuzz_support.h"
#include "platform/code_page.h"
#include "platform/host_paths.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& scratch = Fuzz::Scratch::instance();
    const QString host = scratch.drive() + QLatin1String("/list.txt");
    const QByteArray content = Fuzz::bytes(data, size);
    {
        QFile f(host);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(content) != content.size())
            Fuzz::fail("cannot write the list file");
    }
    const QString path = QStringLiteral("C:\\list.txt");
    const QString text = Platform::CodePage::decode(content);
    if (text.size() != content.size())
        Fuzz::fail("decoding is not one character per byte");

    const std::vector<QString> lines = RFTSFSO::ReadLines(path);
    if (lines.empty())
        Fuzz::fail("ReadLines gave no line");
    // Joined with LF (and LF after the last line when the file ends in a
    // break), the lines are the text with each CR LF turned into LF.
    QString joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(u'\n'))
            Fuzz::fail("a line holds a line feed");
        if (i > 0)
            joined += u'\n';
        joined += lines[i];
    }
    if (content.endsWith('\n'))
        joined += u'\n';
    QString expected = text;
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (joined != expected)
        Fuzz::fail("lines do not give the text back");

    const std::vector<QString> pieces = RFTSFSO::ReadWholeFile(path);
    if (pieces.empty())
        Fuzz::fail("ReadWholeFile gave no piece");
    QString whole;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size() && pieces[i].size() != RFTSFSO::kPieceLength)
            Fuzz::fail("a piece before the last is short");
        if (pieces[i].size() > RFTSFSO::kPieceLength)
            Fuzz::fail("a piece is too long");
        whole += pieces[i];
    }
    if (whole != text)
        Fuzz::fail("pieces do not give the text back");
    return 0;
}
