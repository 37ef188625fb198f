#pragma once

#include <QString>

#include <vector>

namespace Core {
struct RunResult;
}

namespace App {

// How the command line names the list files of a run: entry i of the run as
// given on the command line (shown), and why it could not be given to the
// run at all, "" when it was.
struct ListFileNames {
    std::vector<QString> shown;
    std::vector<QString> unusable;
};

// Every folder the run could not create, once, where it first failed, as
// "brimwell: FILE:LINE: FOLDER: CAUSE", then every list file it could not
// read, once, as "brimwell: FILE: CAUSE"; one line each, control characters
// escaped. "" when nothing failed.
QString failureLines(const Core::RunResult& result, const ListFileNames& names);

// The run's last box for a user who knows the list files by their names as
// given: the run's summary, with a list file the run could not name (its
// name could not be used) named as given, with why.
QString resultText(const QString& lastBox, const Core::RunResult& result,
                   const ListFileNames& names);

} // namespace App
