#include "store/ini_text.h"

#include "core/line_breaks.h"

#include <QStringConverter>

#include <vector>

namespace Store::Ini {

namespace {

// One line of the text: its content is [start, end), the next line starts at
// `next` (the line break, if any, lies between).
struct Line {
    qsizetype start;
    qsizetype end;
    qsizetype next;
};

std::vector<Line> splitLines(QByteArrayView text)
{
    std::vector<Line> lines;
    Core::LineSplitter splitter(text, text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    QByteArrayView line;
    QByteArrayView lineBreak;
    for (qsizetype start = splitter.position(); splitter.next(line, lineBreak);
         start = splitter.position())
        lines.push_back({start, start + line.size(), splitter.position()});
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

enum class Kind { Blank, Comment, Header, Entry, Other };

struct Parsed {
    Kind kind = Kind::Blank;
    QByteArrayView name;    // a header's group, an entry's key (trimmed)
    qsizetype valueAt = -1; // an entry's value: from here to the line's end
};

Parsed parseLine(QByteArrayView text, const Line& line)
{
    Parsed p;
    qsizetype i = line.start;
    while (i < line.end && isBlank(text[i]))
        ++i;
    if (i == line.end)
        return p;
    const QByteArrayView rest = text.sliced(i, line.end - i);
    if (rest.front() == ';' || rest.front() == '#') {
        p.kind = Kind::Comment;
    } else if (rest.front() == '[') {
        p.kind = Kind::Header;
        const qsizetype close = rest.indexOf(']');
        p.name = trimmed(rest.sliced(1, (close < 0 ? rest.size() : close) - 1));
    } else if (const qsizetype eq = rest.indexOf('='); eq >= 0) {
        p.kind = Kind::Entry;
        p.name = trimmed(rest.first(eq));
        p.valueAt = i + eq + 1;
    } else {
        p.kind = Kind::Other;
    }
    return p;
}

// A group or key name as QSettings writes it in the file.
QByteArray escapedName(QStringView name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 15];
        }
    }
    return out;
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// The text QSettings stores for a value: one holding NUL is wrapped, one
// starting with '@' gets a second '@' (the first one marks a typed value).
QString storedText(const QString& value)
{
    if (value.contains(QChar::Null))
        return QLatin1String("@String(") + value + u')';
    if (value.startsWith(u'@'))
        return QStringLiteral("@") + value;
    return value;
}

// The two-character escape of a character that has one, or nullptr.
const char* shortEscape(char16_t c)
{
    static const struct {
        char16_t c;
        const char* escape;
    } kEscapes[] = {{u'\a', "\\a"}, {u'\b', "\\b"}, {u'\f', "\\f"}, {u'\n', "\\n"}, {u'\r', "\\r"},
                    {u'\t', "\\t"}, {u'\v', "\\v"}, {u'"', "\\\""}, {u'\\', "\\\\"}};
    for (const auto& e : kEscapes)
        if (e.c == c)
            return e.escape;
    return nullptr;
}

// Appends one character of a value as QSettings writes it; true when its
// escape would swallow a hex digit that follows.
bool appendEncoded(QByteArray& out, QChar qc, QStringEncoder& utf8)
{
    const char16_t c = qc.unicode();
    if (c == u'\0') {
        out += "\\0";
        return true;
    }
    if (const char* escape = shortEscape(c)) {
        out += escape;
        return false;
    }
    if (c <= 0x1F) {
        out += "\\x" + QByteArray::number(c, 16);
        return true;
    }
    out += utf8(QStringView(&qc, 1));
    return false;
}

QByteArray encodeValue(const QString& value)
{
    QByteArray out;
    bool needsQuotes = false;
    bool escapeHexDigit = false; // the last escape would swallow a hex digit
    // One encoder for the whole text: a surrogate half waits for its pair.
    QStringEncoder utf8(QStringEncoder::Utf8);
    const QString text = storedText(value);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        if (escapeHexDigit && isHexDigit(c))
            out += "\\x" + QByteArray::number(c, 16);
        else
            escapeHexDigit = appendEncoded(out, qc, utf8);
    }
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

// Where a value's text ends: at the first ';' outside quotes (a comment after
// the value), or at the end. A backslash protects the byte after it.
qsizetype valueEnd(QByteArrayView v)
{
    bool quoted = false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == '\\')
            ++i;
        else if (v[i] == '"')
            quoted = !quoted;
        else if (v[i] == ';' && !quoted)
            return i;
    }
    return v.size();
}

// The escapes and quotes of a value, undone as QSettings undoes them for a
// text it wrote. Commas are text: QSettings quotes a text that holds one,
// and this program never stored a list.
class Unescaper {
public:
    explicit Unescaper(QByteArrayView v) : m_v(v) {}

    QString run()
    {
        skipBlanks();
        while (m_i < m_v.size()) {
            const char c = m_v[m_i];
            if (c == '\\') {
                if (!escape())
                    return result();
            } else if (c == '"') {
                ++m_i;
                m_quoted = true;
                m_inQuotes = !m_inQuotes;
                if (!m_inQuotes)
                    skipBlanks();
            } else {
                qsizetype j = m_i + 1;
                while (j < m_v.size() && m_v[j] != '\\' && m_v[j] != '"')
                    ++j;
                m_text += m_utf8(m_v.sliced(m_i, j - m_i));
                m_i = j;
            }
        }
        if (!m_quoted)
            chopBlanks();
        return result();
    }

private:
    // Blanks at the start of a part are skipped; ones the text gained before
    // this point (escapes, quotes) are never chopped.
    void skipBlanks()
    {
        while (m_i < m_v.size() && (m_v[m_i] == ' ' || m_v[m_i] == '\t'))
            ++m_i;
        m_keep = m_text.size();
    }

    void chopBlanks()
    {
        while (m_text.size() > m_keep && (m_text.back() == u' ' || m_text.back() == u'\t'))
            m_text.chop(1);
    }

    // One escape; false when the value ends inside it (nothing more is read).
    bool escape()
    {
        ++m_i;
        if (m_i >= m_v.size())
            return false;
        const char c = m_v[m_i++];
        static const char kCodes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                         {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                         {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
        for (const auto& code : kCodes) {
            if (c == code[0]) {
                m_text += QLatin1Char(code[1]);
                m_keep = m_text.size();
                return true;
            }
        }
        if (c == 'x') {
            if (m_i >= m_v.size())
                return false;
            if (hexValue(m_v[m_i]) >= 0)
                return number(0, 4, hexValue);
        } else if (octValue(c) >= 0) {
            return number(char16_t(octValue(c)), 3, octValue);
        } else if (c == '\n' || c == '\r') {
            if (m_i < m_v.size() && (m_v[m_i] == '\n' || m_v[m_i] == '\r') && m_v[m_i] != c)
                ++m_i;
        }
        m_keep = m_text.size();
        return true;
    }

    // The digits of a numeric escape, as many as follow (the value wraps at
    // 16 bits); false when they run to the end of the value.
    bool number(char16_t value, int bits, int (*digit)(char))
    {
        while (m_i < m_v.size() && digit(m_v[m_i]) >= 0)
            value = char16_t((value << bits) + digit(m_v[m_i++]));
        m_text += QChar(value);
        m_keep = m_text.size();
        return m_i < m_v.size();
    }

    // What QSettings wrote for a text: a second '@' before one that starts
    // it, and a text holding NUL wrapped. Anything else is taken as written.
    QString result() const
    {
        if (m_text.startsWith(QLatin1String("@@")))
            return m_text.mid(1);
        if (m_text.startsWith(QLatin1String("@String(")) && m_text.endsWith(u')'))
            return m_text.sliced(8).chopped(1);
        return m_text;
    }

    QByteArrayView m_v;
    qsizetype m_i = 0;
    QString m_text;
    qsizetype m_keep = 0;
    bool m_inQuotes = false;
    bool m_quoted = false;
    // One decoder for the whole value: a sequence split by an escape or a
    // quote is joined again.
    QStringDecoder m_utf8{QStringDecoder::Utf8};
};

// The lines of `group`'s blocks, with their parse.
struct GroupScan {
    std::vector<Line> lines;
    std::vector<Parsed> parsed;
    std::vector<bool> inGroup;
};

GroupScan scan(QByteArrayView text, QStringView group)
{
    const QByteArray name = escapedName(group);
    GroupScan s;
    s.lines = splitLines(text);
    bool in = false;
    for (const Line& line : s.lines) {
        const Parsed p = parseLine(text, line);
        if (p.kind == Kind::Header)
            in = p.name == QByteArrayView(name);
        s.parsed.push_back(p);
        s.inGroup.push_back(in && p.kind != Kind::Header);
    }
    return s;
}

// The line that gives `key` in `group` (the last one), or -1.
qsizetype findEntry(const GroupScan& s, QStringView key)
{
    const QByteArray name = escapedName(key);
    for (qsizetype i = qsizetype(s.lines.size()) - 1; i >= 0; --i)
        if (s.inGroup[size_t(i)] && s.parsed[size_t(i)].kind == Kind::Entry &&
            s.parsed[size_t(i)].name == QByteArrayView(name))
            return i;
    return -1;
}

QByteArrayView lineBreak(QByteArrayView text, const Line& line)
{
    return text.sliced(line.end, line.next - line.end);
}

// The line break the file uses (its first one), LF for a file without one.
QByteArray fileLineBreak(QByteArrayView text, const std::vector<Line>& lines)
{
    for (const Line& line : lines)
        if (line.next > line.end)
            return lineBreak(text, line).toByteArray();
    return QByteArrayLiteral("\n");
}

// `text` with `insert` placed after line `after`'s break (one is added
// when that line has none).
QByteArray insertedAfter(QByteArrayView text, const Line& after, const QByteArray& newline,
                         const QByteArray& insert)
{
    QByteArray out = text.first(after.next).toByteArray();
    if (after.next == after.end)
        out += newline;
    out += insert;
    out += text.sliced(after.next);
    return out;
}

} // namespace

QByteArray encodeEntry(QStringView key, const QString& value)
{
    return escapedName(key) + '=' + encodeValue(value);
}

QString decodeValue(QByteArrayView valueBytes)
{
    return Unescaper(valueBytes.first(valueEnd(valueBytes))).run();
}

std::optional<QString> readValue(QByteArrayView text, QStringView group, QStringView key)
{
    const GroupScan s = scan(text, group);
    const qsizetype at = findEntry(s, key);
    if (at < 0)
        return std::nullopt;
    const Line& line = s.lines[size_t(at)];
    const qsizetype from = s.parsed[size_t(at)].valueAt;
    return decodeValue(text.sliced(from, line.end - from));
}

QByteArray withValue(QByteArrayView text, QStringView group, QStringView key, const QString& value)
{
    const GroupScan s = scan(text, group);
    const QByteArray newline = fileLineBreak(text, s.lines);
    if (const qsizetype at = findEntry(s, key); at >= 0) {
        // Only the value changes: the blanks around it and a comment after
        // it stay.
        const Line& line = s.lines[size_t(at)];
        qsizetype from = s.parsed[size_t(at)].valueAt;
        const QByteArrayView old = text.sliced(from, line.end - from);
        qsizetype to = from + valueEnd(old);
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        return text.first(from).toByteArray() + encodeValue(value) + text.sliced(to).toByteArray();
    }
    const QByteArray entry = encodeEntry(key, value);

    // After the last line of the group's last block that is not blank or a
    // comment (those may belong to what follows).
    const QByteArray groupName = escapedName(group);
    qsizetype after = -1;
    for (qsizetype i = 0; i < qsizetype(s.lines.size()); ++i) {
        const Parsed& p = s.parsed[size_t(i)];
        if (p.kind == Kind::Header && p.name == QByteArrayView(groupName))
            after = i;
        else if (after >= 0 && s.inGroup[size_t(i)] && p.kind != Kind::Blank &&
                 p.kind != Kind::Comment)
            after = i;
    }
    if (after >= 0)
        return insertedAfter(text, s.lines[size_t(after)], newline, entry + newline);

    // A new group at the end, a blank line before it as QSettings leaves one.
    QByteArray out = text.toByteArray();
    if (!s.lines.empty()) {
        const Line& last = s.lines.back();
        if (last.next == last.end)
            out += newline;
        if (parseLine(text, last).kind != Kind::Blank)
            out += newline;
    }
    return out + '[' + groupName + ']' + newline + entry + newline;
}

QList<QPair<QString, QString>> literalEntries(QByteArrayView text, QStringView group)
{
    QList<QPair<QString, QString>> entries;
    const GroupScan s = scan(text, group);
    for (size_t i = 0; i < s.lines.size(); ++i) {
        if (!s.inGroup[i] || s.parsed[i].kind != Kind::Entry)
            continue;
        const Line& line = s.lines[i];
        const qsizetype from = s.parsed[i].valueAt;
        QByteArrayView value = trimmed(text.sliced(from, line.end - from));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.sliced(1, value.size() - 2);
        entries.append({QString::fromUtf8(s.parsed[i].name), QString::fromUtf8(value)});
    }
    return entries;
}

} // namespace Store::Ini
