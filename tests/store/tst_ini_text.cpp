/*
 * Checks the Store::Ini text functions against QSettings, which serves as the reference both for
 * the bytes written and for the values read back. Helpers either write bytes to a scratch file and
 * read them through QSettings, or let QSettings write a file and return its bytes. The data-driven
 * slots then compare encodeEntry, decodeValue, readValue, withValue and literalEntries with that
 * reference or with expected bytes. Saves are also checked to keep every other byte of a file, and
 * saving a second time must change nothing.
 */
#include "store/ini_text.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <optional>

namespace Ini = Store::Ini;
using Entries = QList<QPair<QString, QString>>;

namespace QTest {
// Lets QCOMPARE print an optional value on failure, quoted or as "nullopt". QTest frees the
// returned string, so it must be heap-allocated, and qstrdup gives that.
template <> char* toString(const std::optional<QString>& v)
{
    return v ? QTest::toString(u'"' + *v + u'"') : qstrdup("nullopt");
}
} // namespace QTest

namespace {

// The group every test reads and writes. The helpers address a key as this group, a slash and the
// key.
const QString kGroup = QStringLiteral("Brimwell");

// What QSettings makes of a file: the text GetSetting gave while the store
// was read through it.
std::optional<QString> qsettingsText(const QVariant& v)
{
    // An invalid variant means QSettings found no such key. That counts as nullopt, the same as
    // readValue reporting no value.
    if (!v.isValid())
        return std::nullopt;
    // A value QSettings parsed into a string list is joined with ", " so that it can be compared
    // as text with what readValue gives.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    // Any other type that cannot become text counts as no value.
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields a marker text rather than empty bytes, so the failure
    // shows up in the compare instead of passing as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The values QSettings finds for `keys` of [Brimwell] in `bytes`.
QList<std::optional<QString>> qsettingsRead(const QByteArray& bytes, const QStringList& keys)
{
    // The directory and its file go away when the function returns. settings is declared after
    // dir, so it is destroyed first.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.ini"));
    QFile f(path);
    // A short write aborts the whole run, because a partial file would give wrong reference
    // values.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the scratch file");
    f.close();
    // A const object that is only read, so nothing is written back to the file when it is
    // destroyed.
    const QSettings settings(path, QSettings::IniFormat);
    QList<std::optional<QString>> values;
    for (const QString& key : keys)
        values.append(qsettingsText(settings.value(kGroup + u'/' + key)));
    return values;
}

// The file QSettings writes for these keys of [Brimwell], in this order.
QByteArray qsettingsWrite(const QStringList& keys, const QStringList& values)
{
    // The inner scope below ends the QSettings object before the bytes are read, while dir still
    // exists.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("write.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        for (qsizetype i = 0; i < keys.size(); ++i)
            settings.setValue(kGroup + u'/' + keys[i], values[i]);
        // Makes QSettings write the file now rather than at some later point.
        settings.sync();
    }
    return fileBytes(path);
}

// Values that stress the encoding: blanks at the ends, the characters an INI
// line gives meaning to, escapes next to hex digits, every control and Latin-1
// character, surrogates whole and halved, text that looks typed.
QList<QPair<QByteArray, QString>> hardValues()
{
    // Each row is a test name and a value.
    QList<QPair<QByteArray, QString>> rows = {
        {"empty", QString()},
        {"plain", QStringLiteral("doc")},
        {"space at the start", QStringLiteral(" doc")},
        {"space at the end", QStringLiteral("doc ")},
        {"only spaces", QStringLiteral("   ")},
        {"tab at the ends", QStringLiteral("\tdoc\t")},
        {"semicolon", QStringLiteral("/srv/x;y")},
        {"comma", QStringLiteral("/a,b")},
        {"comma and space", QStringLiteral("a, b")},
        {"equals", QStringLiteral("a=b")},
        {"double quotes", QStringLiteral("\"quoted\"")},
        {"one double quote", QStringLiteral("C:\\a \"b")},
        {"single quotes", QStringLiteral("'x'")},
        {"backslashes", QStringLiteral("C:\\test\\a b\\")},
        {"hash", QStringLiteral("#not a comment")},
        {"brackets", QStringLiteral("[Brimwell]")},
        {"line breaks", QStringLiteral("one\r\ntwo\rthree\n")},
        {"section in a value", QStringLiteral("\n[Other]\nKey=1")},
        {"escapes as text", QStringLiteral("\\x41\\n\\0\\")},
        {"control then hex digit", QStringLiteral("\x01"
                                                  "a"
                                                  "\x1f"
                                                  "F9")},
        {"NUL then digits", QString(QChar(0)) + QStringLiteral("0123abc")},
        {"NUL and @", QStringLiteral("@x") + QChar(0)},
        {"at sign", QStringLiteral("@Variant(x)")},
        {"two at signs", QStringLiteral("@@x")},
        {"at sign alone", QStringLiteral("@")},
        {"invalid marker", QStringLiteral("@Invalid()")},
        {"byte array marker", QStringLiteral("@ByteArray(abc)")},
        {"non-ASCII", QStringLiteral("Gr\u00FC\u00DFe \u20AC \u6F22\u5B57")},
        {"emoji", QStringLiteral("\U0001F600 x")},
        {"lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("\na")},
        {"lone low surrogate", QString(QChar(0xDC00)) + QStringLiteral("b")},
        {"high surrogate at the end", QStringLiteral("x") + QChar(0xD83D)},
        {"DEL and C1", QStringLiteral("\x7f\u0080\u009f")},
        {"BOM inside", QStringLiteral("\uFEFFa")},
    };
    // Codes 1 to 255 in one string. NUL is covered by the rows that combine it with digits and @.
    QString latin1;
    for (int c = 1; c < 256; ++c)
        latin1 += QChar(c);
    rows.append({"every Latin-1 character", latin1});
    return rows;
}

} // namespace

class TstIniText : public QObject {
    Q_OBJECT

private slots:
    void encodingMatchesQSettings_data();
    void encodingMatchesQSettings();
    void everyCodeUnitMatchesQSettings();
    void randomValuesMatchQSettings();
    void readingMatchesQSettings_data();
    void readingMatchesQSettings();
    void valuesNeverStoredReadAsWritten_data();
    void valuesNeverStoredReadAsWritten();
    void savesKeepTheRest_data();
    void savesKeepTheRest();
    void savesMatchQSettingsOnItsOwnFiles();
    void linesStayOnTheirLine();
    void randomFilesKeepTheRest();
    void literalEntries_data();
    void literalEntries();
};

void TstIniText::encodingMatchesQSettings_data()
{
    QTest::addColumn<QString>("value");
    for (const auto& [name, value] : hardValues())
        QTest::newRow(name.constData()) << value;
}

// The line QSettings writes for a value, byte for byte, and the value it
// reads back from it (not always the value: a lone surrogate or a leading
// U+FEFF does not survive it).
void TstIniText::encodingMatchesQSettings()
{
    QFETCH(QString, value);
    // QSettings writes a fresh file with one group and one key, so the file is the header line and
    // the entry line, each ending in "\n".
    const QByteArray written = qsettingsWrite({QStringLiteral("Snapshot")}, {value});
    const QByteArray entry = Ini::encodeEntry(u"Snapshot", value);
    // encodeEntry must produce exactly the key=value bytes QSettings wrote.
    QCOMPARE(QByteArray("[Brimwell]\n" + entry + "\n"), written);
    const std::optional<QString> theirs = qsettingsRead(written, {QStringLiteral("Snapshot")})[0];
    // readValue must agree with what QSettings reads, even where that differs from the value that
    // was written.
    QCOMPARE(Ini::readValue(written, kGroup, u"Snapshot"), theirs);
    // A value that comes back different from a UTF-8 round trip holds text QSettings cannot give
    // back unchanged, and so does a leading U+FEFF. Those values skip the exact check.
    if (QString::fromUtf8(value.toUtf8()) == value && !value.startsWith(QChar(0xFEFF)))
        QCOMPARE(theirs, std::optional<QString>(value));
    // A new file written here is the file QSettings writes.
    QCOMPARE(Ini::withValue("", kGroup, u"Snapshot", value), written);
}

namespace {

// Each key's line as QSettings wrote it and as encodeEntry makes it, and the
// value each reads back.
void compareWithQSettings(const QStringList& keys, const QStringList& values)
{
    // All keys go into one QSettings file, written once.
    const QByteArray written = qsettingsWrite(keys, values);
    QList<QByteArray> lines = written.split('\n');
    // With n keys the split gives the header, n entry lines and an empty part after the final
    // "\n". For example, 2 keys give 4 parts.
    QCOMPARE(lines.size(), keys.size() + 2); // the header and the empty end
    QCOMPARE(lines.takeFirst(), QByteArray("[Brimwell]"));
    QHash<QByteArray, QByteArray> byKey; // QSettings orders keys its own way
    // The key is the bytes before the first '='. The keys here are ASCII, so toLatin1 below finds
    // them. The empty last part lands under an empty key that no lookup uses.
    for (const QByteArray& line : std::as_const(lines))
        byKey.insert(line.left(line.indexOf('=')), line);
    const QList<std::optional<QString>> theirs = qsettingsRead(written, keys);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QByteArray line = byKey.value(keys[i].toLatin1());
        // The encoding is compared line by line, independent of the order QSettings chose.
        QCOMPARE(Ini::encodeEntry(keys[i], values[i]), line);
        // decodeValue gets only the bytes after the first '=' and must decode them as QSettings
        // did.
        QCOMPARE(std::optional<QString>(
                     Ini::decodeValue(QByteArrayView(line).sliced(line.indexOf('=') + 1))),
                 theirs[i]);
    }
    // readValue runs on the whole file each time, so only about 16 keys are sampled. For 131072
    // keys the step is 131072/16+1 = 8193, which checks i = 0, 8193, … up to 122895: 16 keys.
    for (qsizetype i = 0; i < keys.size(); i += keys.size() / 16 + 1)
        QCOMPARE(Ini::readValue(written, kGroup, keys[i]), theirs[i]);
}

} // namespace

// Each UTF-16 code unit alone, and before a hex digit (an escape must not
// take the digit in).
void TstIniText::everyCodeUnitMatchesQSettings()
{
    // Two keys per code unit: "a<c>" holds the unit alone, and "b<c>" holds it followed by "f0".
    QStringList keys;
    QStringList values;
    // Covers 0 through 0xFFFF, including NUL and each surrogate half on its own.
    for (int c = 0; c < 0x10000; ++c) {
        keys << QStringLiteral("a%1").arg(c) << QStringLiteral("b%1").arg(c);
        values << QString(QChar(c)) << QString(QChar(c)) + QStringLiteral("f0");
    }
    compareWithQSettings(keys, values);
}

// Short random texts over the characters that matter.
void TstIniText::randomValuesMatchQSettings()
{
    // Blanks, quotes, backslash, INI delimiters, hex digits, line breaks, NUL, non-ASCII
    // characters and the two halves of a surrogate pair. The halves are drawn independently, so
    // they often appear alone or in the wrong order.
    const QString alphabet = QStringLiteral(" \t\"\\;,=@#[]x0aF\n\r") + QChar(0) +
                             QStringLiteral("\u00E9\u20AC") + QChar(0xD83D) + QChar(0xDE00);
    // A fixed seed, so a failing value repeats on every run.
    QRandomGenerator random(20240611);
    QStringList keys;
    QStringList values;
    for (int i = 0; i < 20000; ++i) {
        QString v;
        // Lengths 0 to 11, so the empty value occurs too.
        const int length = int(random.bounded(12));
        for (int j = 0; j < length; ++j)
            v += alphabet[qsizetype(random.bounded(int(alphabet.size())))];
        keys << QStringLiteral("k%1").arg(i);
        values << v;
    }
    compareWithQSettings(keys, values);
}

void TstIniText::readingMatchesQSettings_data()
{
    // What a user may write after "Extension=", the line being the file's
    // last (QSettings would carry an open quote on to the next line).
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("plain") << QByteArray("doc");
    QTest::newRow("blanks around") << QByteArray("  doc \t ");
    QTest::newRow("comment after") << QByteArray("doc ; my note");
    QTest::newRow("comment right after") << QByteArray("doc;note");
    QTest::newRow("quoted semicolon") << QByteArray("\"a;b\" ; note");
    QTest::newRow("escaped semicolon") << QByteArray("a\\;b");
    QTest::newRow("escaped quote") << QByteArray("a\\\"b;c");
    QTest::newRow("quotes in the middle") << QByteArray("a \"b c\" d");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("empty quotes") << QByteArray("\"\"");
    QTest::newRow("unclosed quote") << QByteArray("\"C:\\x");
    QTest::newRow("trailing backslash") << QByteArray("abc  \\");
    QTest::newRow("escaped blanks kept") << QByteArray("a\\t \\x20 ");
    QTest::newRow("hex escape cut") << QByteArray("a\\x");
    QTest::newRow("hex escape overflow") << QByteArray("\\x1234567g");
    QTest::newRow("octal escape") << QByteArray("\\101\\0\\777x");
    QTest::newRow("unknown escape") << QByteArray("\\q\\x\\zz");
    QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                         "e");
    QTest::newRow("UTF-8 split by quotes") << QByteArray("\xC3\"\"\xA9");
    QTest::newRow("bad UTF-8") << QByteArray("a\xFF\xC3(b\xE2\x82");
    QTest::newRow("double at") << QByteArray("@@x");
    QTest::newRow("string") << QByteArray("@String(a\\0b)");
    QTest::newRow("quoted comma") << QByteArray("\"a, b\"");
}

void TstIniText::readingMatchesQSettings()
{
    QFETCH(QByteArray, value);
    // The file opens with a comment line, and the key has blanks before it and around '='.
    // readValue must skip the comment and trim those blanks. The value is the last line, with no
    // line break after it.
    const QByteArray file = "; notes\n[Brimwell]\n  Extension = " + value;
    const std::optional<QString> theirs = qsettingsRead(file, {QStringLiteral("Extension")})[0];
    QCOMPARE(Ini::readValue(file, kGroup, u"Extension"), theirs);
}

// What QSettings writes only for values that are no text, which this program
// never stored, is read as it stands: a user who typed it gets it back.
void TstIniText::valuesNeverStoredReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    // A list reads as its text as written, blanks included, not rebuilt as a list.
    QTest::newRow("list") << QByteArray("a, b ,c") << "a, b ,c";
    // The quotes around each part are dropped, but the blanks inside them stay.
    QTest::newRow("quoted list parts") << QByteArray("\" a \", \"b\"") << " a , b";
    QTest::newRow("at in a list") << QByteArray("@a, b") << "@a, b";
    QTest::newRow("invalid") << QByteArray("@Invalid()") << "@Invalid()";
    // The \xe9 escape is decoded, but the marker text stays in the value.
    QTest::newRow("byte array") << QByteArray("@ByteArray(a\\xe9)") << "@ByteArray(a\u00e9)";
    QTest::newRow("rect") << QByteArray("@Rect(1 2 3 4)") << "@Rect(1 2 3 4)";
    // The \0 escapes become NUL characters inside the marker text.
    QTest::newRow("variant") << QByteArray("@Variant(\\0\\0)")
                             << QStringLiteral("@Variant(") + QChar(0) + QChar(0) + u')';
}

void TstIniText::valuesNeverStoredReadAsWritten()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    // Unlike in readingMatchesQSettings, the value line ends with a line break here.
    const QByteArray file = "[Brimwell]\nExtension=" + value + "\n";
    QCOMPARE(Ini::readValue(file, kGroup, u"Extension"), std::optional<QString>(text));
}

void TstIniText::savesKeepTheRest_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A file with a comment line, another group with a trailing comment, and then the target
    // group.
    const QByteArray issue = "; my notes\n[Drives]\nS = /srv/share ; the NAS\n[Brimwell]\n"
                             "Extension=doc\n";
    QTest::newRow("comments kept, value changed")
        << issue << "Extension"
        << "csv"
        << QByteArray("; my notes\n[Drives]\nS = /srv/share ; the NAS\n[Brimwell]\n"
                      "Extension=csv\n");
    // Backslashes are doubled when written, so "C:\a" becomes "C:\\a" in the file.
    QTest::newRow("key added to its group")
        << issue << "Snapshot"
        << "C:\\a|C:\\b"
        << QByteArray("; my notes\n[Drives]\nS = /srv/share ; the NAS\n[Brimwell]\n"
                      "Extension=doc\nSnapshot=C:\\\\a|C:\\\\b\n");
    // A value holding ';' is quoted. The blanks around it and the trailing comment are kept.
    QTest::newRow("comment after the value kept")
        << QByteArray("[Brimwell]\n  Extension = doc   ; last used\n") << "Extension"
        << "a;b" << QByteArray("[Brimwell]\n  Extension = \"a;b\"   ; last used\n");
    // Blanks at the ends of the value also force quotes.
    QTest::newRow("comment right after the value")
        << QByteArray("[Brimwell]\nExtension=doc;mine\n") << "Extension"
        << " x " << QByteArray("[Brimwell]\nExtension=\" x \";mine\n");
    // A new key goes after the group's last entry, above the blank line and the comment that
    // precede the next group.
    QTest::newRow("added after the last entry, not the comments before the next group")
        << QByteArray("[Brimwell]\n; mine\nExtension=doc\n\n; the drives\n[Drives]\nS=/x\n")
        << "LastFolder"
        << "C:\\x"
        << QByteArray("[Brimwell]\n; mine\nExtension=doc\nLastFolder=C:\\\\x\n\n; the drives\n"
                      "[Drives]\nS=/x\n");
    // The new line takes the file's CR LF, and a CR LF inside the value is written as escapes.
    QTest::newRow("CR LF file")
        << QByteArray("; mine\r\n[Brimwell]\r\nExtension=doc\r\n\r\n[Drives]\r\nS=/x\r\n")
        << "LastFolder"
        << "a\r\nb"
        << QByteArray("; mine\r\n[Brimwell]\r\nExtension=doc\r\nLastFolder=a\\r\\nb\r\n\r\n"
                      "[Drives]\r\nS=/x\r\n");
    // A new group is set apart by a blank line, using the file's own line break.
    QTest::newRow("CR LF file, new group")
        << QByteArray("[Drives]\r\nS=/x\r\n") << "Extension"
        << "doc" << QByteArray("[Drives]\r\nS=/x\r\n\r\n[Brimwell]\r\nExtension=doc\r\n");
    QTest::newRow("lone CR file") << QByteArray("[Brimwell]\rExtension=doc\r; end\r") << "Extension"
                                  << "csv" << QByteArray("[Brimwell]\rExtension=csv\r; end\r");
    // A line with an open quote in another group stays as it is, and the new group goes after it.
    QTest::newRow("unknown groups and keys")
        << QByteArray("[Other]\nk=v\nweird key = \"x\n") << "Extension"
        << "doc" << QByteArray("[Other]\nk=v\nweird key = \"x\n\n[Brimwell]\nExtension=doc\n");
    QTest::newRow("group twice, key in the first")
        << QByteArray("[Brimwell]\nExtension=doc\n[Drives]\nS=/x\n[Brimwell]\nLastFolder=y\n")
        << "Extension"
        << "csv"
        << QByteArray("[Brimwell]\nExtension=csv\n[Drives]\nS=/x\n[Brimwell]\nLastFolder=y\n");
    // A key not found in any occurrence of the group is added to the last occurrence.
    QTest::newRow("group twice, key added to the last")
        << QByteArray("[Brimwell]\nExtension=doc\n[Drives]\nS=/x\n[Brimwell]\nLastFolder=y\n")
        << "Snapshot"
        << "z"
        << QByteArray("[Brimwell]\nExtension=doc\n[Drives]\nS=/x\n[Brimwell]\nLastFolder=y\n"
                      "Snapshot=z\n");
    // With a duplicate key, the later line is the one that changes, matching the one that is read.
    QTest::newRow("key twice: the last one, the one read, changes")
        << QByteArray("[Brimwell]\nExtension=a\n; x\nExtension=b\n") << "Extension"
        << "c" << QByteArray("[Brimwell]\nExtension=a\n; x\nExtension=c\n");
    // Keys match by exact case. Group names do too, as the next row shows.
    QTest::newRow("key in the wrong case is another key")
        << QByteArray("[Brimwell]\nextension=doc\n") << "Extension"
        << "csv" << QByteArray("[Brimwell]\nextension=doc\nExtension=csv\n");
    QTest::newRow("group in the wrong case is another group")
        << QByteArray("[brimwell]\nExtension=doc\n") << "Extension"
        << "csv" << QByteArray("[brimwell]\nExtension=doc\n\n[Brimwell]\nExtension=csv\n");
    QTest::newRow("lines it cannot parse")
        << QByteArray("[Brimwell]\nno entry here\n]]]\n=\n\x01\xff\xfe junk\nExtension=doc\n"
                      "[Brimwell\n")
        << "Extension"
        << "csv"
        << QByteArray("[Brimwell]\nno entry here\n]]]\n=\n\x01\xff\xfe junk\nExtension=csv\n"
                      "[Brimwell\n");
    // A header missing its ']' still names the group.
    QTest::newRow("unclosed header names its group")
        << QByteArray("[Brimwell\nExtension=doc\n") << "LastFolder"
        << "x" << QByteArray("[Brimwell\nExtension=doc\nLastFolder=x\n");
    QTest::newRow("unclosed quote does not swallow the next key")
        << QByteArray("[Brimwell]\nLastFolder=\"C:\\x\nExtension=doc\n") << "Extension"
        << "csv" << QByteArray("[Brimwell]\nLastFolder=\"C:\\x\nExtension=csv\n");
    // The replaced line needs no quotes: only the backslash is doubled.
    QTest::newRow("unclosed quote replaced")
        << QByteArray("[Brimwell]\nLastFolder=\"C:\\x\nExtension=doc\n") << "LastFolder"
        << "C:\\y" << QByteArray("[Brimwell]\nLastFolder=C:\\\\y\nExtension=doc\n");
    QTest::newRow("trailing backslash does not join lines")
        << QByteArray("[Brimwell]\nExtension=doc\\\nLastFolder=x\n") << "LastFolder"
        << "y" << QByteArray("[Brimwell]\nExtension=doc\\\nLastFolder=y\n");
    // Changing a value adds no line break that the file did not have.
    QTest::newRow("no line break at the end, value changed")
        << QByteArray("[Brimwell]\nExtension=doc") << "Extension"
        << "csv" << QByteArray("[Brimwell]\nExtension=csv");
    // Adding a key first ends the last line, then writes the new line with its own break.
    QTest::newRow("no line break at the end, key added")
        << QByteArray("[Brimwell]\nExtension=doc") << "LastFolder"
        << "x" << QByteArray("[Brimwell]\nExtension=doc\nLastFolder=x\n");
    QTest::newRow("no line break at the end, group added")
        << QByteArray("; only a comment") << "Extension"
        << "doc" << QByteArray("; only a comment\n\n[Brimwell]\nExtension=doc\n");
    // Trailing blank lines stay after the new key.
    QTest::newRow("blank lines at the end")
        << QByteArray("[Brimwell]\nExtension=doc\n\n\n") << "LastFolder"
        << "x" << QByteArray("[Brimwell]\nExtension=doc\nLastFolder=x\n\n\n");
    // A file that already ends in a blank line gets no second one before the new group.
    QTest::newRow("ends with a blank line, group added")
        << QByteArray("[Drives]\nS=/x\n\n") << "Extension"
        << "doc" << QByteArray("[Drives]\nS=/x\n\n[Brimwell]\nExtension=doc\n");
    // In an empty group the key goes right after the header.
    QTest::newRow("empty group") << QByteArray("[Brimwell]\n[Drives]\nS=/x\n") << "Extension"
                                 << "doc"
                                 << QByteArray("[Brimwell]\nExtension=doc\n[Drives]\nS=/x\n");
    // A header with blanks inside the brackets and a comment after them is still recognised.
    QTest::newRow("header with a comment")
        << QByteArray("  [ Brimwell ] ; mine\nExtension=doc\n") << "Extension"
        << "csv" << QByteArray("  [ Brimwell ] ; mine\nExtension=csv\n");
    // An empty file gets no blank line before the group.
    QTest::newRow("empty file") << QByteArray() << "Extension"
                                << "doc" << QByteArray("[Brimwell]\nExtension=doc\n");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF[Brimwell]\nExtension=doc\n") << "Extension"
        << "csv" << QByteArray("\xEF\xBB\xBF[Brimwell]\nExtension=csv\n");
    // The byte-order mark stays first, with no blank line between it and the new group.
    QTest::newRow("byte-order mark alone")
        << QByteArray("\xEF\xBB\xBF") << "Extension"
        << "doc" << QByteArray("\xEF\xBB\xBF[Brimwell]\nExtension=doc\n");
    // The line breaks are escaped and the value quoted, so no new header or key line can appear.
    QTest::newRow("value with line breaks stays on one line")
        << QByteArray("[Brimwell]\nSnapshot=x\nExtension=doc\n") << "Snapshot"
        << "\n[Brimwell]\nExtension=evil\n"
        << QByteArray("[Brimwell]\nSnapshot=\"\\n[Brimwell]\\nExtension=evil\\n\"\n"
                      "Extension=doc\n");
}

// A save changes one line, or adds one (with its group), and keeps every
// other byte; the value reads back, and saving it again changes nothing.
void TstIniText::savesKeepTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // The bytes must match exactly, the value must read back through readValue, and a repeat save
    // must leave the file as it was.
    const QByteArray saved = Ini::withValue(before, kGroup, key, value);
    QCOMPARE(saved, after);
    QCOMPARE(Ini::readValue(saved, kGroup, key), std::optional<QString>(value));
    QCOMPARE(Ini::withValue(saved, kGroup, key, value), saved);
}

// On a file QSettings wrote, a series of saves gives the very file QSettings
// would have written (QSettings sorts the keys of a group; a key added here
// goes to the group's end, so the keys come in their order).
void TstIniText::savesMatchQSettingsOnItsOwnFiles()
{
    // Each row is a group, a key and a value, applied in order. The saves move between two groups
    // and overwrite earlier keys.
    const QList<std::array<QString, 3>> saves = {
        {"Brimwell", "Extension", "doc"},
        {"Other", "Extension", "csv"},
        {"Brimwell", "LastFolder", " C:\\a, b "},
        {"Brimwell", "Extension", "@x;y"},
        {"Brimwell", "Snapshot", "C:\\Samples\\a.txt|C:\\Samples\\b.txt"},
        {"Other", "Key", "1"},
        {"Brimwell", "LastFolder", "C:\\a\n"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("same.ini"));
    QByteArray mine;
    for (const auto& [group, key, value] : saves) {
        {
            // The scope ends QSettings, and its destructor writes the file before fileBytes reads
            // it.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(group + u'/' + key, value);
        }
        // mine starts empty, as the file does before the first QSettings save.
        mine = Ini::withValue(mine, group, key, value);
        QCOMPARE(mine, fileBytes(path));
    }
}

// What QSettings would read across lines stays on its line here: the keys
// after an open quote or a trailing backslash are read as written.
void TstIniText::linesStayOnTheirLine()
{
    // Snapshot opens a quote it never closes, and LastFolder ends with a backslash.
    const QByteArray file = "[Brimwell]\nSnapshot=\"C:\\x\nExtension=doc\nLastFolder=a\\\n"
                            "[Drives]\n";
    // The open quote ends with its line, so Extension on the next line is still its own key.
    QCOMPARE(Ini::readValue(file, kGroup, u"Snapshot"), std::optional<QString>("C:"));
    QCOMPARE(Ini::readValue(file, kGroup, u"Extension"), std::optional<QString>("doc"));
    // The trailing backslash is dropped and does not join the next line.
    QCOMPARE(Ini::readValue(file, kGroup, u"LastFolder"), std::optional<QString>("a"));
    // The [Drives] header is the last line, so it holds no keys, and LastFolder belongs to
    // Brimwell.
    QCOMPARE(Ini::readValue(file, QStringLiteral("Drives"), u"LastFolder"), std::nullopt);
}

// Random files from lines that trouble a parser: a save changes the bytes of
// one line at most (or inserts), the value reads back, the other keys and the
// drive map read as before, and a second save changes nothing.
void TstIniText::randomFilesKeepTheRest()
{
    // Lines that trouble a parser: headers in the wrong case, without ']' or with a comment; open
    // quotes; trailing backslashes; junk and invalid bytes.
    const QList<QByteArray> vocabulary = {"[Brimwell]",
                                          "[Drives]",
                                          "[brimwell]",
                                          "  [ Brimwell ] ; mine",
                                          "[Brimwell",
                                          "[Other]",
                                          "Extension=doc",
                                          "Extension = \"a;b\" ; note",
                                          "LastFolder=\"open",
                                          "LastFolder=x\\",
                                          "Snapshot=a, b",
                                          "extension=up",
                                          "; comment",
                                          "# hash",
                                          "",
                                          "   ",
                                          "junk line",
                                          "=",
                                          "S=/srv;x",
                                          "T = \"/a b\"",
                                          "Extension=@Invalid()",
                                          "\xff\xfe\x01",
                                          "Snapshot=\\x4",
                                          "s=/lower"};
    // Each line picks its own break, so a single file can mix all three.
    const QList<QByteArray> breaks = {"\n", "\r\n", "\r"};
    const QStringList keys = {"Extension", "LastFolder", "Snapshot"};
    QStringList values;
    // Only values that QSettings gives back unchanged are kept, by the same test as in
    // encodingMatchesQSettings, because each save here must read back as written.
    for (const auto& row : hardValues())
        if (QString::fromUtf8(row.second.toUtf8()) == row.second &&
            !row.second.startsWith(QChar(0xFEFF)))
            values << row.second;
    QRandomGenerator random(7);
    // Picks a uniformly random element of any list.
    const auto pick = [&](const auto& list) { return list[random.bounded(int(list.size()))]; };
    for (int round = 0; round < 3000; ++round) {
        // One file in eight starts with a byte-order mark.
        QByteArray before = random.bounded(8) == 0 ? "\xEF\xBB\xBF" : "";
        const int count = int(random.bounded(10));
        for (int i = 0; i < count; ++i)
            before += pick(vocabulary) +
                      (i + 1 == count && random.bounded(3) == 0 ? QByteArray() : pick(breaks));
        const QString key = pick(keys);
        const QString value = pick(values);
        const QByteArray after = Ini::withValue(before, kGroup, key, value);
        // Percent-encoding keeps control and invalid bytes readable in a failure message.
        const QByteArray context = "file: " + before.toPercentEncoding() + " key: " + key.toUtf8();

        // Only one line's bytes differ, or bytes were inserted.
        qsizetype prefix = 0;
        while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        const QByteArray removed = before.mid(prefix, before.size() - prefix - suffix);
        // Removed bytes with no CR or LF lie inside one line. A pure insertion leaves them empty.
        QVERIFY2(!removed.contains('\n') && !removed.contains('\r'), context.constData());

        // The result is compared with a plain QString, so a missing value fails.
        QVERIFY2(Ini::readValue(after, kGroup, key) == value, context.constData());
        for (const QString& other : keys)
            if (other != key)
                QVERIFY2(Ini::readValue(after, kGroup, other) ==
                             Ini::readValue(before, kGroup, other),
                         context.constData());
        // The Drives group, read literally, must keep the same entries in the same order.
        QVERIFY2(Ini::literalEntries(after, u"Drives") == Ini::literalEntries(before, u"Drives"),
                 context.constData());
        // Saving the same value again must leave the file unchanged.
        QVERIFY2(Ini::withValue(after, kGroup, key, value) == after, context.constData());
    }
}

void TstIniText::literalEntries_data()
{
    QTest::addColumn<QByteArray>("drives");
    QTest::addColumn<Entries>("entries");
    // Each row is the raw body of the Drives group and the pairs literalEntries must give for it.
    QTest::newRow("semicolon in a value")
        << QByteArray("S=/srv/x;y\n") << Entries{{"S", "/srv/x;y"}};
    QTest::newRow("hash in a value") << QByteArray("S=/srv/#1\n") << Entries{{"S", "/srv/#1"}};
    QTest::newRow("comma in a value") << QByteArray("S=/a,b\n") << Entries{{"S", "/a,b"}};
    QTest::newRow("blanks trimmed") << QByteArray("  S \t=  /a b  \t\n") << Entries{{"S", "/a b"}};
    // Quotes are removed only as one pair enclosing the whole value. A lone or unmatched quote
    // stays.
    QTest::newRow("one pair of quotes removed")
        << QByteArray("S=\"/a b \"\nT=\"\"/c\"\"\nU=\"/d\nV=\"\n")
        << Entries{{"S", "/a b "}, {"T", "\"/c\""}, {"U", "\"/d"}, {"V", "\""}};
    QTest::newRow("quotes inside") << QByteArray("S=/a \"b\" c\n") << Entries{{"S", "/a \"b\" c"}};
    // Backslashes are neither escapes nor line joins here.
    QTest::newRow("backslashes as written")
        << QByteArray("S=/a\\tb\\\nT=/c\n") << Entries{{"S", "/a\\tb\\"}, {"T", "/c"}};
    // Only lines that start with ';' or '#' after blanks are comments. A ';' later in a value is
    // part of it.
    QTest::newRow("comment lines")
        << QByteArray("; mine\n  # also mine\nS=/a ; not a comment\n#T=/b\n")
        << Entries{{"S", "/a ; not a comment"}};
    QTest::newRow("everything after the first equals sign")
        << QByteArray("S==/a=b\n") << Entries{{"S", "=/a=b"}};
    QTest::newRow("empty value") << QByteArray("E=\nF=  \n") << Entries{{"E", ""}, {"F", ""}};
    QTest::newRow("lines without an equals sign")
        << QByteArray("just text\nS=/a\n") << Entries{{"S", "/a"}};
    // Entries come in file order, with duplicates and case variants kept as separate pairs.
    QTest::newRow("in file order, twice as given")
        << QByteArray("T=/t\nS=/1\ns=/2\nS=/3\n")
        << Entries{{"T", "/t"}, {"S", "/1"}, {"s", "/2"}, {"S", "/3"}};
    QTest::newRow("CR LF") << QByteArray("S=/a\r\nT=\"/b\"\r\n")
                           << Entries{{"S", "/a"}, {"T", "/b"}};
    QTest::newRow("UTF-8") << QByteArray("S=/m\xC3\xBCnster\n")
                           << Entries{{"S", QStringLiteral("/m\u00FCnster")}};
}

void TstIniText::literalEntries()
{
    QFETCH(QByteArray, drives);
    QFETCH(Entries, entries);
    // The Drives group sits between two other groups with similar keys, so only its own entries
    // may appear. The extra "\n" leaves a blank line before [Other].
    const QByteArray file =
        "[Brimwell]\nS=/not/this\n[Drives]\n" + drives + "\n[Other]\nT=/nor/this\n";
    QCOMPARE(Ini::literalEntries(file, u"Drives"), entries);
}

// QSettings needs only a core application, so no GUI is set up.
QTEST_GUILESS_MAIN(TstIniText)
#include "tst_ini_text.moc"
