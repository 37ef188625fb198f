#pragma once

class QIODevice;
namespace Core {
struct RunContext;
}

namespace App {

// brimwell --undo: the window's "Undo Last Run…" without its question, in
// the context's environment: what it did on `out`, error reports on
// `err`, with a line of progress there when `showProgress`. Returns the exit
// status: 0 when nothing of the last run is left (or there was nothing to
// undo), 1 when some of its folders were kept, 128 + the signal's number when
// Ctrl+C (130), SIGTERM (143) or a hangup (129) stopped it (what is left
// stays recorded for the next undo).
int runUndoCommand(const Core::RunContext& context, QIODevice& out, QIODevice& err,
                   bool showProgress = false);

} // namespace App
