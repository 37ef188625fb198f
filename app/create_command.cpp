#include "app/create_command.h"

#include "app/exit_status.h"
#include "app/progress_line.h"
#include "core/creation_run.h"
#include "core/drive_map_report.h"
#include "platform/console_window_services.h"
#include "platform/environment.h"
#include "platform/host_paths.h"
#include "platform/run_journal.h"

#include <QFileInfo>
#include <QIODevice>

#include <vector>

namespace App {

namespace {

// The run reports as it does in the window, so a report reads the same in
// both places.
constexpr char16_t kCreateLocation[] = u"Form1.PushButton2_Click";
constexpr char16_t kHelpLocation[] = u"Form1.PushButton1_Click";

} // namespace

int runCreateCommand(std::shared_ptr<const Platform::Environment> env, const QStringList& hostFiles,
                     QIODevice& out, QIODevice& err, bool showProgress)
{
    // Before the run starts any thread.
    Platform::installEnvironment(env);
    // A name that cannot be expressed stays in the run as "", so the run
    // reports it as a list file it could not read.
    std::vector<QString> entries;
    entries.reserve(size_t(hostFiles.size()));
    for (const QString& file : hostFiles)
        entries.push_back(Platform::fromHostPath(*env, QFileInfo(file).absoluteFilePath()));

    Platform::ConsoleWindowServices services(out);
    ProgressLine progress(err, showProgress);
    services.setBeforeOutput([&] { progress.clear(); });
    // Said as a plain box: a mapping the lists never use does not fail the run.
    const QString driveMap = Core::driveMapReport(env->drives());
    if (!driveMap.isEmpty())
        services.messageBox(driveMap, Platform::WindowServices::Buttons::Ok,
                            Platform::WindowServices::Icon::None, QString());
    const Core::RunProgress hook{[&](const Core::RunCounts& c) { progress.update(c); }};

    bool busy = false;
    // Every folder the run makes is recorded as it goes, for --undo.
    Platform::RunJournal journal(env->user());
    const Core::RunResult result =
        Core::runCreation(entries, services, busy, QString::fromUtf16(kCreateLocation),
                          QString::fromUtf16(kHelpLocation), &hook);
    progress.clear();
    journal.flush();
    if (!journal.problem().isEmpty())
        err.write(QStringLiteral("brimwell: the run cannot be undone: %1\n")
                      .arg(journal.problem())
                      .toUtf8());
    return creationExitStatus(result, services.warningCount());
}

} // namespace App
