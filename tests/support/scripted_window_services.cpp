/*
 * ScriptedWindowServices stands in for the window's dialogs and shell actions. Each method records
 * a Call in calls; the dialogs that return something take the next value from answers, inputs,
 * fileResults or folders, which a test fills beforehand, and use a fixed fallback once that queue
 * is empty. Shell actions are only recorded, and processEvents only counts. messageTexts and
 * callsOf filter the log, and clear resets the log, queues and count but leaves the hooks in
 * place.
 */
#include "support/scripted_window_services.h"

namespace Platform {

namespace {
// Each call consumes one queued value in order; an empty queue returns the fallback and is left
// unchanged.
template <typename T> T takeFront(std::deque<T>& q, T fallback)
{
    if (q.empty())
        return fallback;
    T v = std::move(q.front());
    q.pop_front();
    return v;
}
} // namespace

WindowServices::Answer ScriptedWindowServices::messageBox(const QString& text, Buttons buttons,
                                                          Icon icon, const QString& title)
{
    Call c;
    c.kind = Call::Kind::MessageBox;
    c.text = text;
    c.buttons = buttons;
    c.icon = icon;
    c.title = title;
    // An empty title is recorded as the application's title, the one the box would show.
    c.shownTitle = title.isEmpty() ? applicationTitle() : title;
    // Only Yes/No boxes take a queued answer, No when none is left; every other box answers Ok and
    // leaves the queue alone. With one Yes queued, two Yes/No boxes answer Yes, then No.
    c.answer = buttons == Buttons::YesNo ? takeFront(answers, Answer::No) : Answer::Ok;
    // The call is logged before onMessageBox runs, so the hook already finds it in calls.
    calls.push_back(c);
    if (onMessageBox)
        onMessageBox(c);
    return c.answer;
}

QString ScriptedWindowServices::inputBox(const QString& prompt, const QString& proposed)
{
    Call c;
    c.kind = Call::Kind::InputBox;
    c.text = prompt;
    c.proposed = proposed;
    // An input box always shows the application's title, since it takes no title of its own.
    c.shownTitle = applicationTitle();
    calls.push_back(c);
    // The returned text is not kept in the Call; an empty queue gives an empty string.
    return takeFront(inputs, QString());
}

WindowServices::FileDialogResult ScriptedWindowServices::openFileDialog(QWidget* owner,
                                                                        const FileDialogSettings& s)
{
    Call c;
    c.kind = Call::Kind::FileDialog;
    c.fileDialog = s;
    c.owner = owner;
    c.shownTitle = s.title;
    calls.push_back(c);
    // With nothing queued the dialog returns a default-made FileDialogResult.
    return takeFront(fileResults, FileDialogResult{});
}

QString ScriptedWindowServices::browseForFolder(QWidget* owner, const QString& prompt,
                                                const QString& startFolder)
{
    Call c;
    c.kind = Call::Kind::BrowseForFolder;
    c.text = prompt;
    c.proposed = startFolder;
    c.owner = owner;
    calls.push_back(c);
    return takeFront(folders, QString());
}

void ScriptedWindowServices::shellOpen(const QString& target)
{
    Call c;
    c.kind = Call::Kind::ShellOpen;
    c.target = target;
    calls.push_back(c);
}

void ScriptedWindowServices::openFile(const QString& path)
{
    Call c;
    c.kind = Call::Kind::OpenFile;
    c.target = path;
    calls.push_back(c);
}

void ScriptedWindowServices::showInFolder(const QString& path)
{
    Call c;
    c.kind = Call::Kind::ShowInFolder;
    c.target = path;
    calls.push_back(c);
}

void ScriptedWindowServices::shellCommand(const QString& program, const QStringList& arguments)
{
    Call c;
    c.kind = Call::Kind::ShellCommand;
    c.target = program;
    c.arguments = arguments;
    calls.push_back(c);
}

void ScriptedWindowServices::processEvents()
{
    // Only counted; no Call is logged, so processEvents never shows in calls.
    ++processEventsCount;
    if (onProcessEvents)
        onProcessEvents();
}

QStringList ScriptedWindowServices::messageTexts() const
{
    QStringList out;
    for (const Call& c : calls) {
        if (c.kind == Call::Kind::MessageBox)
            out << c.text;
    }
    return out;
}

std::vector<ScriptedWindowServices::Call> ScriptedWindowServices::callsOf(Call::Kind kind) const
{
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.kind == kind)
            out.push_back(c);
    }
    return out;
}

void ScriptedWindowServices::clear()
{
    // onMessageBox and onProcessEvents are not reset here, so the hooks survive clear.
    calls.clear();
    answers.clear();
    inputs.clear();
    fileResults.clear();
    folders.clear();
    processEventsCount = 0;
}

} // namespace Platform
