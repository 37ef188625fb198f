#pragma once

#include <QStringList>

class QIODevice;
namespace Core {
struct RunContext;
}

namespace App {

// brimwell --create FILE...: the window's creation run on the FILEs (host
// paths, made absolute and put into program notation, in order; "-" is
// standard input) with what `context` gives it; the folders it makes are
// recorded for --undo. The run's result (its last box: "Done." and what
// failed) goes to `out`; every other box, each failure in a line of its own
// and progress (when showProgress is set) go to `err`; questions are
// answered No. Returns the exit status.
int runCreateCommand(const Core::RunContext& context, const QStringList& hostFiles, QIODevice& out,
                     QIODevice& err, bool showProgress);

} // namespace App
