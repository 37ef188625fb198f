#pragma once

#include "app/failure_lines.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Platform {
class Environment;
}

namespace App {

class StandardInputCopy;

// The run's entries for the FILEs: host paths made absolute and put into
// program notation. A name that cannot be used stays in the run as "", so the
// run reports it as a list file it could not read.
struct ListArguments {
    std::vector<QString> entries;
    ListFileNames names;
};

ListArguments listArguments(const Platform::Environment& env, const QStringList& hostFiles,
                            StandardInputCopy& standardInput);

} // namespace App
