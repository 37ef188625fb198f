#pragma once

#include <QStringList>

class QIODevice;
namespace Core {
struct RunContext;
}

namespace App {

// brimwell --create --dry-run FILE...: the plan of the run --create would
// make, nothing created. To `out` one folder a line, tab-separated: state
// (new, exists, cannot), host path, folder, FILE:LINE, cause; to `err` the
// list files it could not read and a first-line test that fails. Returns the
// exit status: 0 nothing cannot, 1 something cannot or a list file could not
// be read, 2 a list file fails the first-line test.
int runDryRunCommand(const Core::RunContext& context, const QStringList& hostFiles, QIODevice& out,
                     QIODevice& err);

} // namespace App
