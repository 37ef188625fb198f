#pragma once

#include <QStringList>

#include <memory>

class QIODevice;
namespace Platform {
class Environment;
}

namespace App {

// brimwell --create FILE...: the window's creation run on the FILEs (host
// paths, made absolute and put into program notation, in order; "-" is
// standard input) in `env`, which it installs as the process's environment
// for the run's calls. The run's result (its last box: "Done." and what
// failed) goes to `out`; every other box, each failure in a line of its own
// and progress (when showProgress is set) go to `err`; questions are
// answered No. Returns the exit status.
int runCreateCommand(std::shared_ptr<const Platform::Environment> env, const QStringList& hostFiles,
                     QIODevice& out, QIODevice& err, bool showProgress);

} // namespace App
