/*
 * Reads and writes the undo journal: a header line holding a magic word and the start in
 * milliseconds, "list" lines, one checked record line for each folder a run made, and an "end"
 * line. Each record starts with eight hex digits of FNV-1a over its body, so a torn or altered
 * line is counted unreadable rather than believed. readLastRun takes the last journal by name in
 * the state folder and either marks it unrecorded or parses its lines; keepOnly rewrites it with
 * only the folders still left, and forgetRun deletes it. Paths are escaped so that no record can
 * span two lines.
 */
#include "undo/journal_text.h"

#include "platform/private_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace Undo {

namespace {

constexpr char kMagic1[] = "brimwell-journal 1 ";
constexpr char kMagic2[] = "brimwell-journal 2 ";
constexpr char kList[] = "list ";
constexpr char kEnd[] = "end ";
constexpr char kUnrecorded[] = "brimwell-unrecorded ";

// The 32-bit FNV-1a hash (standard offset basis and prime); a record's check is this over the
// bytes after its "xxxxxxxx " prefix.
quint32 fnv1a(QByteArrayView bytes)
{
    quint32 h = 2166136261u;
    for (const char c : bytes)
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

// Reverses appendEscaped and knows only its three codes: any other '%' sequence, or one cut short
// at the end, rejects the whole text. For example, "a%0Ab" gives "a\nb", and "a%41" gives nothing.
std::optional<QByteArray> unescaped(QByteArrayView text)
{
    if (!text.contains('%'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Near the end the slice is shorter than three bytes, so a trailing "%2" compares unequal
        // and fails instead of reading past the text.
        const QByteArrayView code = text.sliced(i, std::min<qsizetype>(3, text.size() - i));
        if (code == "%25")
            out += '%';
        else if (code == "%0A")
            out += '\n';
        else if (code == "%0D")
            out += '\r';
        else
            return std::nullopt;
        // Steps over the two code characters; the loop's own increment passes the third.
        i += 2;
    }
    return out;
}

// An absolute path of plain names: no empty, "." or ".." part that a walk
// from the root would take anywhere else.
bool isPlainAbsolute(const QByteArray& path)
{
    // Rejects "/" alone. A trailing slash or a doubled one leaves an empty part, which the loop
    // below refuses.
    if (!path.startsWith('/') || path.size() < 2 || path.contains('\0'))
        return false;
    // Running to size() inclusive makes a path ending in '/' test one more, empty, part; after the
    // last real part, start becomes size() + 1 and the loop ends.
    for (qsizetype start = 1; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView part = QByteArrayView(path).sliced(start, end - start);
        if (part.isEmpty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Splits off the text up to the next blank.
std::optional<QByteArrayView> field(QByteArrayView& rest)
{
    const qsizetype blank = rest.indexOf(' ');
    // A blank at position 0 (an empty field) fails just like no blank at all, so every field must
    // be non-empty and followed by a blank.
    if (blank <= 0)
        return std::nullopt;
    const QByteArrayView f = rest.first(blank);
    rest = rest.sliced(blank + 1);
    return f;
}

std::optional<quint64> hexField(QByteArrayView& rest)
{
    const std::optional<QByteArrayView> f = field(rest);
    if (!f)
        return std::nullopt;
    bool ok = false;
    // Base 16 rejects non-hex text, and a value too large for 64 bits also leaves ok false.
    const quint64 value = f->toULongLong(&ok, 16);
    return ok ? std::optional(value) : std::nullopt;
}

// A field that may be "-"; nothing inside when it is.
std::optional<std::optional<quint64>> optionalHexField(QByteArrayView& rest)
{
    // The outer empty means the field is malformed; an inner empty means it was recorded as absent
    // ("-").
    if (rest.startsWith("- ")) {
        rest = rest.sliced(2);
        return std::optional<quint64>();
    }
    const std::optional<quint64> value = hexField(rest);
    if (!value)
        return std::nullopt;
    return std::optional<quint64>(*value);
}

std::optional<QByteArray> plainPath(QByteArrayView text)
{
    std::optional<QByteArray> path = unescaped(text);
    if (!path || !isPlainAbsolute(*path))
        return std::nullopt;
    return path;
}

// "<device> <node> <mount> <birth> <generation> <changed> <path>" or
// "- <path>".
std::optional<MadeFolder> parseBody(QByteArrayView body)
{
    MadeFolder folder;
    // A folder whose facts were never taken: only its path, and no facts.
    if (body.startsWith("- ")) {
        std::optional<QByteArray> path = plainPath(body.sliced(2));
        if (!path)
            return std::nullopt;
        folder.hostPath = std::move(*path);
        return folder;
    }
    // Each field is read only if the one before it was; the path is everything left over, so it
    // may contain blanks.
    const auto device = hexField(body);
    const auto node = device ? hexField(body) : std::nullopt;
    const auto mount = node ? hexField(body) : std::nullopt;
    const auto birth = mount ? optionalHexField(body) : std::nullopt;
    const auto generation = birth ? optionalHexField(body) : std::nullopt;
    const auto changed = generation ? hexField(body) : std::nullopt;
    std::optional<QByteArray> path = changed ? plainPath(body) : std::nullopt;
    if (!path)
        return std::nullopt;
    Platform::FolderFacts facts;
    facts.identity = {*device, *node};
    facts.mountId = *mount;
    if (*birth)
        facts.birth = qint64(**birth);
    if (*generation)
        facts.generation = quint32(**generation);
    facts.changed = qint64(*changed);
    folder.hostPath = std::move(*path);
    folder.facts = facts;
    return folder;
}

// The first form: "<device> <node> <path>".
std::optional<MadeFolder> parseFirstFormBody(QByteArrayView body)
{
    // A first-form record gives only device and node; mount, birth, generation and change time
    // stay at their defaults.
    const auto device = hexField(body);
    const auto node = device ? hexField(body) : std::nullopt;
    std::optional<QByteArray> path = node ? plainPath(body) : std::nullopt;
    if (!path)
        return std::nullopt;
    Platform::FolderFacts facts;
    facts.identity = {*device, *node};
    return MadeFolder{std::move(*path), facts};
}

std::optional<MadeFolder> parseRecord(QByteArrayView line)
{
    // The layout is eight hex digits, one blank, then the body.
    if (line.size() < 9 || line[8] != ' ')
        return std::nullopt;
    bool ok = false;
    const quint32 check = line.first(8).toUInt(&ok, 16);
    const QByteArrayView body = line.sliced(9);
    if (!ok || check != fnv1a(body))
        return std::nullopt;
    // The second form is tried first. A first-form body fails it at the mount field, because the
    // path there starts with '/' and is not hex.
    if (std::optional<MadeFolder> folder = parseBody(body))
        return folder;
    return parseFirstFormBody(body);
}

// The path's stretches between the bytes that are escaped go in whole.
void appendEscaped(QByteArray& out, QByteArrayView path)
{
    // Only '%', '\n' and '\r' are escaped, and '%' must be among them so that unescaped can tell a
    // literal "%0A" from an escaped newline.
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c != '%' && c != '\n' && c != '\r')
            continue;
        out.append(path.sliced(from, i - from));
        out.append(c == '%' ? "%25" : c == '\n' ? "%0A" : "%0D");
        from = i + 1;
    }
    out.append(path.sliced(from));
}

void appendHex(QByteArray& out, quint64 value)
{
    // Sixteen hex digits hold any quint64, so to_chars always fits here.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out.append(digits, end - digits);
    out.append(' ');
}

void appendOptionalHex(QByteArray& out, const std::optional<quint64>& value)
{
    if (value)
        appendHex(out, *value);
    else
        out.append("- ");
}

// One record; the path is `head` followed by `tail`. The journal's thread
// writes one for every folder a run makes.
void appendRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail,
                  const std::optional<Platform::FolderFacts>& facts)
{
    const qsizetype start = out.size();
    // The check covers only the bytes after these nine, so it is worked out last over the finished
    // body.
    out.append("00000000 "); // the check, filled in once the rest is there
    if (facts) {
        appendHex(out, facts->identity.device);
        appendHex(out, facts->identity.node);
        appendHex(out, facts->mountId);
        appendOptionalHex(out, facts->birth ? std::optional(quint64(*facts->birth)) : std::nullopt);
        appendOptionalHex(out, facts->generation ? std::optional(quint64(*facts->generation))
                                                 : std::nullopt);
        appendHex(out, quint64(facts->changed));
    } else {
        // The "- <path>" form, for a folder whose facts could not be taken.
        out.append("- ");
    }
    appendEscaped(out, head);
    appendEscaped(out, tail);
    char check[8];
    const char* const end =
        std::to_chars(check, check + sizeof check, fnv1a(QByteArrayView(out).sliced(start + 9)), 16)
            .ptr;
    // to_chars writes no leading zeros, so the digits are copied right-aligned into the
    // placeholder: hash 0x1a2b becomes "00001a2b". parseRecord reads it back with toUInt, which
    // accepts the zeros.
    std::memcpy(out.data() + start + (check + sizeof check - end), check, size_t(end - check));
    out.append('\n');
}

std::optional<QDateTime> timeAfter(QByteArrayView line, qsizetype prefix)
{
    bool ok = false;
    // Everything after the prefix must be the number, or no time is taken.
    const qint64 ms = line.sliced(prefix).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// "run-<ms>-...": the start, when the first line does not tell it.
QDateTime startInName(const QString& name)
{
    // Skips the four characters of "run-"; a name without a valid positive number there gives an
    // invalid time.
    const qsizetype dash = name.indexOf(u'-', 4);
    bool ok = false;
    const qint64 ms = name.mid(4, dash - 4).toLongLong(&ok);
    return ok && ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

void readLines(LastRun& run, QByteArrayView all)
{
    // `i` counts lines. A final '\n' leaves start equal to size, so it adds no empty line.
    for (qsizetype start = 0, i = 0; start < all.size(); ++i) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        // Both magic words have the same length, so kMagic1's size serves for either.
        if (i == 0 && (line.startsWith(kMagic1) || line.startsWith(kMagic2))) {
            if (const auto started = timeAfter(line, qsizetype(sizeof kMagic1) - 1))
                run.started = *started;
        } else if (line.startsWith(kList)) {
            if (std::optional<QByteArray> list =
                    unescaped(line.sliced(qsizetype(sizeof kList) - 1)))
                run.listFiles.push_back(QString::fromUtf8(*list));
        } else if (line.startsWith(kEnd)) {
            if (const auto ended = timeAfter(line, qsizetype(sizeof kEnd) - 1))
                run.ended = *ended;
        } else if (std::optional<MadeFolder> folder = parseRecord(line)) {
            run.folders.push_back(std::move(*folder));
        } else if (!line.isEmpty() && i > 0) {
            ++run.unreadable;
        }
    }
}

} // namespace

const QString kJournalPattern = QStringLiteral("run-*.journal");

QByteArray journalHeader(const QDateTime& started, const QStringList& listFiles)
{
    // Headers are always written in the second form.
    QByteArray out = kMagic2 + QByteArray::number(started.toMSecsSinceEpoch()) + '\n';
    for (const QString& list : listFiles) {
        out += kList;
        appendEscaped(out, list.toUtf8());
        out += '\n';
    }
    return out;
}

QByteArray journalRecord(const MadeFolder& folder)
{
    QByteArray record;
    appendRecord(record, folder.hostPath, {}, folder.facts);
    return record;
}

QByteArray unrecordedMark(const QDateTime& started)
{
    return kUnrecorded + QByteArray::number(started.toMSecsSinceEpoch()) + '\n';
}

QByteArray journalEnd(const QDateTime& ended)
{
    return kEnd + QByteArray::number(ended.toMSecsSinceEpoch()) + '\n';
}

void appendJournalRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail,
                         const std::optional<Platform::FolderFacts>& facts)
{
    appendRecord(out, head, tail, facts);
}

std::optional<LastRun> readLastRun(const Platform::UserFolders& user)
{
    const QString folder = Platform::stateFolder(user);
    if (folder.isEmpty())
        return std::nullopt;
    // Entries of every kind are listed, so an odd entry under a journal's name is still picked and
    // then reported unreadable rather than passed over.
    const QStringList journals =
        QDir(folder).entryList({kJournalPattern}, QDir::AllEntries | QDir::System, QDir::Name);
    if (journals.isEmpty())
        return std::nullopt;
    LastRun run;
    run.file = folder + u'/' + journals.last();
    // Taken from the name first; a readable header line overrides it.
    run.started = startInName(journals.last());
    int err = 0;
    qint64 modified = 0;
    const std::optional<QByteArray> data =
        Platform::readRecordFile(QFile::encodeName(run.file), kLargestJournal, &err, &modified);
    if (!data) {
        // A link, a device or a file no run could have written.
        run.unreadable = err == ENOENT ? 0 : 1;
        return run;
    }
    // modified arrives in nanoseconds and is kept to the millisecond.
    run.lastWritten = QDateTime::fromMSecsSinceEpoch(modified / 1000000, Qt::UTC);
    // An empty file, or one opened by the unrecorded mark, holds no records; only the start time
    // can be read from the mark.
    if (data->isEmpty() || data->startsWith(kUnrecorded)) {
        run.unrecorded = true;
        const qsizetype end = data->indexOf('\n');
        const QByteArrayView mark = QByteArrayView(*data).first(end < 0 ? data->size() : end);
        if (!mark.isEmpty()) {
            if (const auto started = timeAfter(mark, qsizetype(sizeof kUnrecorded) - 1))
                run.started = *started;
        }
        return run;
    }
    readLines(run, *data);
    return run;
}

std::optional<Platform::FsFailure> forgetRun(const LastRun& run)
{
    const int err = Platform::removeFile(QFile::encodeName(run.file));
    // A journal already gone counts as forgotten.
    if (err == 0 || err == ENOENT)
        return std::nullopt;
    return Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, run.file);
}

std::optional<Platform::FsFailure> keepOnly(const LastRun& run,
                                            const std::vector<MadeFolder>& folders)
{
    // A damaged first line stays unreadable, so the question names no date.
    QByteArray text = run.started.isValid() ? journalHeader(run.started, run.listFiles)
                                            : QByteArray(kMagic2) + "?\n";
    // Records are written again with their own facts, so the checks are freshly computed.
    for (const MadeFolder& folder : folders)
        appendRecord(text, folder.hostPath, {}, folder.facts);
    // The end line is carried over only when the old journal had a readable one.
    if (run.ended.isValid())
        text += journalEnd(run.ended);
    // Put in place whole: a crash meanwhile keeps the old record, which names
    // every folder still left.
    const int err = Platform::replaceFile(QFile::encodeName(run.file), text);
    if (err == 0)
        return std::nullopt;
    return Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, run.file);
}

} // namespace Undo
