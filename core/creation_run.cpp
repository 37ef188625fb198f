#include "core/creation_run.h"

#include "core/error_trap.h"
#include "core/help_message.h"
#include "core/path_helpers.h"
#include "core/rftsfso.h"

namespace Core {

namespace {

// Blank means nothing but spaces; a tab is not a space.
bool isBlank(const QString& line)
{
    for (const QChar c : line) {
        if (c != u' ')
            return false;
    }
    return true;
}

// Deletes every occurrence of one character, in place; leaves a string that
// does not hold it untouched.
void removeAll(QString& s, char16_t c)
{
    qsizetype out = s.indexOf(QChar(c));
    if (out < 0)
        return;
    QChar* d = s.data();
    const qsizetype size = s.size();
    for (qsizetype i = out + 1; i < size; ++i) {
        if (d[i] != c)
            d[out++] = d[i];
    }
    s.truncate(out);
}

// Takes spaces (only spaces) off both ends, in place.
void trimSpaces(QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    qsizetype begin = 0;
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    if (end < s.size())
        s.truncate(end);
    if (begin > 0)
        s.remove(0, begin);
}

bool passesFirstLineTest(const QString& line)
{
    return Main::IsNonNumeric(line.left(1)) && line.size() >= 2 && line.at(1) == u':';
}

} // namespace

// Every step runs under the trap with its fixed label; a failed step shows the
// error report and the run goes on. A test whose step fails counts as passed,
// so each test's result starts out as the answer that takes its branch.
void runCreation(const std::vector<QString>& entries, Platform::WindowServices& services,
                 bool& busy, const RunProgress* progress)
{
    RunCounts counts;
    const auto report = [&] {
        if (progress && progress->update)
            progress->update(counts);
    };

    ErrorTrap trap(services, QStringLiteral("Form1.PushButton2_Click"));

    bool wasBusy = true;
    trap.step(100, [&] { wasBusy = busy; });
    if (wasBusy)
        return;
    trap.step(102, [&] { busy = true; });

    std::vector<QString> pending;
    bool stop = false;
    trap.step(104, [&] { pending.clear(); });

    bool noEntries = true;
    trap.step(110, [&] { noEntries = entries.empty(); });
    if (noEntries) {
        trap.step(178, [&] { services.messageBox(QStringLiteral("No files added.")); });
    } else {
        // The run works on the list as it stood when it started: the boxes it
        // shows let window events run, and the list must not move under it.
        std::vector<QString> list;
        trap.step(112, [&] { list = entries; });
        for (const QString& entry : list) {
            QString path;
            trap.step(114, [&] { path = entry; });
            std::vector<QString> lines;
            // A file that cannot be read adds nothing; the next entry follows.
            if (!trap.step(116, [&] { lines = RFTSFSO::ReadLines(path); }))
                continue;
            counts.linesRead += qint64(lines.size());
            report();

            bool startsWithDrive = true;
            trap.step(118, [&] { startsWithDrive = passesFirstLineTest(lines.front()); });
            if (!startsWithDrive) {
                trap.step(148, [&] { showHelpMessage(services); });
                trap.step(150, [&] { stop = true; });
                break;
            }

            for (QString& line : lines) {
                bool blank = true;
                trap.step(122, [&] { blank = isBlank(line); });
                if (blank)
                    continue;
                // 124: the line itself is the pending path, taken as read.
                bool trailingBackslash = true;
                trap.step(126, [&] { trailingBackslash = line.endsWith(u'\\'); });
                if (trailingBackslash)
                    trap.step(128, [&] { line.chop(1); });
                trap.step(140, [&] { pending.push_back(std::move(line)); });
            }
            trap.step(146, [&] { stop = false; });
        }

        bool stopped = true;
        trap.step(154, [&] { stopped = stop; });
        if (!stopped) {
            counts.foldersToDo = qint64(pending.size());
            for (QString& folder : pending) {
                ++counts.foldersDone;
                report();
                trap.step(160, [&] { removeAll(folder, u'/'); });
                trap.step(162, [&] { removeAll(folder, u'?'); });
                trap.step(164, [&] { removeAll(folder, u'<'); });
                trap.step(166, [&] { removeAll(folder, u'>'); });
                trap.step(168, [&] { removeAll(folder, u'\''); });
                trap.step(170, [&] { removeAll(folder, u'"'); });
                bool exists = true;
                trap.step(172, [&] {
                    trimSpaces(folder);
                    exists = Main::IsFolder(folder);
                });
                if (exists)
                    continue;
                trap.step(174, [&] { Main::MakeFolderTree(folder); });
            }
        }
    }

    bool stopped = true;
    trap.step(180, [&] { stopped = stop; });
    if (!stopped)
        trap.step(186, [&] { services.messageBox(QStringLiteral("Done.")); });
    trap.step(188, [&] { busy = false; });
}

} // namespace Core
