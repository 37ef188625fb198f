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

// "brimwell-journal 1 <ms since 1970, UTC>", then one record a line:
// "<check> <device> <node> <path>", numbers in hex, the check an FNV-1a hash
// of what follows it, "%" and line breaks in the path as %25, %0A and %0D.
constexpr char kMagic[] = "brimwell-journal 1 ";

quint32 fnv1a(QByteArrayView bytes)
{
    quint32 h = 2166136261u;
    for (const char c : bytes)
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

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
        const QByteArrayView code = text.sliced(i, std::min<qsizetype>(3, text.size() - i));
        if (code == "%25")
            out += '%';
        else if (code == "%0A")
            out += '\n';
        else if (code == "%0D")
            out += '\r';
        else
            return std::nullopt;
        i += 2;
    }
    return out;
}

// An absolute path of plain names: no empty, "." or ".." part that a walk
// from the root would take anywhere else.
bool isPlainAbsolute(const QByteArray& path)
{
    if (!path.startsWith('/') || path.size() < 2 || path.contains('\0'))
        return false;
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

std::optional<MadeFolder> parseRecord(QByteArrayView line)
{
    if (line.size() < 9 || line[8] != ' ')
        return std::nullopt;
    bool ok = false;
    const quint32 check = line.first(8).toUInt(&ok, 16);
    const QByteArrayView body = line.sliced(9);
    if (!ok || check != fnv1a(body))
        return std::nullopt;
    const qsizetype afterDevice = body.indexOf(' ');
    const qsizetype afterNode = body.indexOf(' ', afterDevice + 1);
    if (afterDevice <= 0 || afterNode <= afterDevice + 1)
        return std::nullopt;
    MadeFolder folder;
    bool deviceOk = false;
    bool nodeOk = false;
    folder.device = body.first(afterDevice).toULongLong(&deviceOk, 16);
    folder.node =
        body.sliced(afterDevice + 1, afterNode - afterDevice - 1).toULongLong(&nodeOk, 16);
    std::optional<QByteArray> path = unescaped(body.sliced(afterNode + 1));
    if (!deviceOk || !nodeOk || !path || !isPlainAbsolute(*path))
        return std::nullopt;
    folder.hostPath = std::move(*path);
    return folder;
}

// The path's stretches between the bytes that are escaped go in whole.
void appendEscaped(QByteArray& out, QByteArrayView path)
{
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
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out.append(digits, end - digits);
}

// One record; the path is `head` followed by `tail`. The journal's thread
// writes one for every folder a run makes.
void appendRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail, quint64 device,
                  quint64 node)
{
    const qsizetype start = out.size();
    out.append("00000000 "); // the check, filled in once the rest is there
    appendHex(out, device);
    out.append(' ');
    appendHex(out, node);
    out.append(' ');
    appendEscaped(out, head);
    appendEscaped(out, tail);
    char check[8];
    const char* const end =
        std::to_chars(check, check + sizeof check, fnv1a(QByteArrayView(out).sliced(start + 9)), 16)
            .ptr;
    std::memcpy(out.data() + start + (check + sizeof check - end), check, size_t(end - check));
    out.append('\n');
}

} // namespace

const QString kJournalPattern = QStringLiteral("run-*.journal");

QByteArray journalHeader(const QDateTime& started)
{
    return kMagic + QByteArray::number(started.toMSecsSinceEpoch()) + '\n';
}

QByteArray journalRecord(const MadeFolder& folder)
{
    QByteArray record;
    appendRecord(record, folder.hostPath, {}, folder.device, folder.node);
    return record;
}

void appendJournalRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail,
                         const Platform::FolderIdentity& folder)
{
    appendRecord(out, head, tail, folder.device, folder.node);
}

std::optional<LastRun> readLastRun(const Platform::UserFolders& user)
{
    const QString folder = Platform::stateFolder(user);
    if (folder.isEmpty())
        return std::nullopt;
    const QStringList journals = QDir(folder).entryList({kJournalPattern}, QDir::Files, QDir::Name);
    if (journals.isEmpty())
        return std::nullopt;
    LastRun run;
    run.file = folder + u'/' + journals.last();
    QFile file(run.file);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    const QByteArray data = file.readAll();
    const QByteArrayView all(data);
    for (qsizetype start = 0, i = 0; start < all.size(); ++i) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        if (i == 0 && line.startsWith(kMagic)) {
            bool ok = false;
            const qint64 ms = line.sliced(qsizetype(sizeof kMagic) - 1).toLongLong(&ok);
            if (ok)
                run.started = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        } else if (std::optional<MadeFolder> folder = parseRecord(line)) {
            run.folders.push_back(std::move(*folder));
        } else if (!line.isEmpty() && i > 0) {
            ++run.unreadable;
        }
    }
    return run;
}

std::optional<Platform::FsFailure> forgetRun(const LastRun& run)
{
    const int err = Platform::removeFile(QFile::encodeName(run.file));
    if (err == 0 || err == ENOENT)
        return std::nullopt;
    return Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, run.file);
}

std::optional<Platform::FsFailure> keepOnly(const LastRun& run,
                                            const std::vector<MadeFolder>& folders)
{
    // A damaged first line stays unreadable, so the question names no date.
    QByteArray text =
        run.started.isValid() ? journalHeader(run.started) : QByteArray(kMagic) + "?\n";
    for (const MadeFolder& folder : folders)
        appendRecord(text, folder.hostPath, {}, folder.device, folder.node);
    // Put in place whole: a crash meanwhile keeps the old record, which names
    // every folder still left.
    const int err = Platform::replaceFile(QFile::encodeName(run.file), text);
    if (err == 0)
        return std::nullopt;
    return Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, run.file);
}

} // namespace Undo
