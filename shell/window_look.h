#pragma once

#include <QPalette>

class QGroupBox;

namespace Shell {

// The colours the window was designed with: a white surface, black text and
// white boxes. Every role is set, so a dark desktop theme cannot mix its light
// text into the white window.
QPalette designPalette();

// Draws the frame as an etched line around the window's own background, where
// the style would fill it with a grey panel of its own.
void drawFrameOnBackground(QGroupBox* frame);

} // namespace Shell
