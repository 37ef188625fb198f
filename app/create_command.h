#pragma once

#include <QStringList>

class QIODevice;

namespace App {

// brimwell --create FILE...: the window's creation run on the FILEs (host
// paths, made absolute and put into program notation, in order), with
// every box's text on `out` and questions answered No. Progress goes to
// `err` when showProgress is set. Returns the exit status.
int runCreateCommand(const QStringList& hostFiles, QIODevice& out, QIODevice& err,
                     bool showProgress);

} // namespace App
