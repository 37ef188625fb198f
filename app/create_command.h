#pragma once

#include <QStringList>

#include <memory>

class QIODevice;
namespace Platform {
class Environment;
}

namespace App {

// brimwell --create FILE...: the window's creation run on the FILEs (host
// paths, made absolute and put into program notation, in order) in `env`,
// which it installs as the process's environment for the run's calls, with
// every box's text on `out` and questions answered No. Progress goes to
// `err` when showProgress is set. Returns the exit status.
int runCreateCommand(std::shared_ptr<const Platform::Environment> env, const QStringList& hostFiles,
                     QIODevice& out, QIODevice& err, bool showProgress);

} // namespace App
