#pragma once

#include "app/command_line.h"

class QIODevice;

namespace App {

// The command lines that need no window: help, version, a usage error and
// --create. Returns the exit status. Needs a QCoreApplication.
int runConsole(const CommandLine& commandLine, QIODevice& out, QIODevice& err, bool errIsTerminal);

} // namespace App
