#pragma once

namespace App {

// A reader that goes away must not end the process half-way through a run:
// writes to a closed pipe then fail (and are reported) instead of killing it.
void ignoreBrokenPipe();

// Whether a window can be opened at all: a platform that needs no display
// (QT_QPA_PLATFORM=offscreen, ...) is taken as asked for; otherwise an X or
// Wayland display must be named.
bool displayAvailable();

} // namespace App
