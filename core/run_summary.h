#pragma once

#include <QString>

#include <vector>

namespace Core {

// One thing a run could not do: a folder it could not create or a list file
// it could not read, with the error table's description of why.
struct RunFailure {
    QString what;
    QString description;
};

// The text of the run's last box: "Done." when nothing failed, otherwise
// "Done." followed by what could not be created and what could not be read,
// at most ten of each, in the boxes' line-break style.
QString runSummary(const std::vector<RunFailure>& folders,
                   const std::vector<RunFailure>& listFiles);

} // namespace Core
