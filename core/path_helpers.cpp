#include "core/path_helpers.h"

#include "platform/folder_levels.h"
#include "platform/fs_error.h"

namespace Main {

namespace {

enum class Attempt { Created, PathNotFound, OtherFailure };

// Whether a failed attempt replaces the record of the last one, or, when it
// only found its parent still missing, keeps what stopped the parent (a file
// in the way, a folder that refused) under its own number.
enum class Record { Replace, KeepCauseAbove };

Attempt tryCreate(Platform::Fs::FolderLevels& levels, qsizetype level,
                  std::optional<Platform::FsFailure>& failure, Record record)
{
    std::optional<Platform::FsFailure> e = levels.attempt(level);
    if (!e)
        return Attempt::Created;
    const Attempt a = e->number == Platform::ErrorNumber::PathNotFound ? Attempt::PathNotFound
                                                                       : Attempt::OtherFailure;
    if (record == Record::KeepCauseAbove && failure && e->found == Platform::Found::Missing)
        failure->number = e->number;
    else
        failure = std::move(e);
    return a;
}

} // namespace

// The recursion on the parent, unrolled so that a path with a great many
// levels cannot exhaust the stack: descend while a parent is missing, then
// retry each level on the way back up. Every invocation clears the
// last-failure record when it starts; every failed attempt sets its number
// (the description the summary shows), and what it found unless that was
// only the parent still missing. The path is translated once and its levels
// are its parts, so the work stays linear in its length.
bool MakeFolderTree(const Core::RunContext& context, const QString& path,
                    std::optional<Platform::FsFailure>* failure)
{
    Platform::Fs::FolderLevels levels(context.environment, context.folders, path);
    return MakeFolderTree(levels, failure);
}

bool MakeFolderTree(Platform::Fs::FolderLevels& levels, std::optional<Platform::FsFailure>* failure)
{
    std::optional<Platform::FsFailure> lastFailure;
    bool failureRecord = false;
    bool result = false;
    qsizetype level = 0;
    for (;;) {
        failureRecord = false;
        const Attempt a = tryCreate(levels, level, lastFailure, Record::Replace);
        if (a != Attempt::PathNotFound) {
            failureRecord = a == Attempt::OtherFailure;
            result = true;
            break;
        }
        failureRecord = true;
        if (level + 1 >= levels.count()) {
            result = false;
            break;
        }
        ++level;
    }
    while (level > 0) {
        --level;
        if (!result)
            continue;
        if (tryCreate(levels, level, lastFailure, Record::KeepCauseAbove) != Attempt::Created)
            failureRecord = true;
        result = !failureRecord;
    }
    if (failure)
        *failure = failureRecord ? std::move(lastFailure) : std::nullopt;
    return result;
}

QString CollapseBackslashes(const QString& path)
{
    auto collapsePairs = [](QStringView s) {
        QString out;
        out.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            out += s[i];
            if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'\\')
                ++i;
        }
        return out;
    };
    if (!path.startsWith(u'\\')) {
        // Most paths have nothing to collapse: they are shared, not copied.
        if (!path.contains(QLatin1String("\\\\")))
            return path;
        return collapsePairs(path);
    }
    qsizetype from = 1;
    while (from < path.size() && path[from] == u'\\')
        ++from;
    return QStringLiteral("\\\\") + collapsePairs(QStringView(path).mid(from));
}

bool IsNonNumeric(const QString& text)
{
    return text.isEmpty() || !(text[0] >= u'0' && text[0] <= u'9');
}

} // namespace Main
