// The list file readers on arbitrary bytes: ReadLines and ReadWholeFile must
// agree with a plain, byte by byte reading of the file, whatever it holds.
#include "core/list_file_decode.h"
#include "core/rftsfso.h"
#include "fuzz_support.h"
#include "support/plain_line.h"
#include "support/read_lines.h"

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

    // Lines cut at CR LF, LF and a lone CR; the text is each decoded line
    // followed by its break as it stands.
    QStringList expectedLines;
    QString expectedText;
    QByteArray line;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        const bool crlf = c == '\r' && i + 1 < content.size() && content[i + 1] == '\n';
        expectedLines += plainLine(line);
        expectedText += expectedLines.last() + (crlf ? QLatin1String("\r\n") : QString(QChar(c)));
        line.clear();
        if (crlf)
            ++i;
    }
    if (!line.isEmpty() || expectedLines.isEmpty()) {
        expectedLines += plainLine(line);
        expectedText += expectedLines.last();
    }

    const std::vector<QString> lines = readLineStrings(scratch.environment(), path);
    if (QStringList(lines.begin(), lines.end()) != expectedLines)
        Fuzz::fail("ReadLines differs from the byte by byte reading");
    // The bytes looked through one by one, as on a processor without vector
    // instructions, give the same lines.
    const RFTSFSO::ListFileLines plain = RFTSFSO::decodeLines(content, RFTSFSO::ByteScan::Plain);
    QStringList plainLines;
    for (qsizetype i = 0; i < plain.size(); ++i)
        plainLines += plain.at(i).toString();
    if (plainLines != expectedLines)
        Fuzz::fail("the plain scan differs from the byte by byte reading");

    const std::vector<QString> pieces = RFTSFSO::ReadWholeFile(scratch.environment(), path);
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
    if (whole != expectedText)
        Fuzz::fail("pieces do not give the text back");

    const std::vector<QString> first = RFTSFSO::ReadWholeFile(scratch.environment(), path, 1);
    if (first.size() != 1 || first[0] != pieces[0])
        Fuzz::fail("the first piece alone differs from the first of all pieces");
    return 0;
}
