#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace Platform {

// A 2-pixel ring drawn just outside whichever control of `window` has the
// focus, in a colour that stands out from the window's background: the
// style's own focus mark is a faint dotted line, and none at all on an empty
// list. The ring takes no input and moves with the focus.
void showFocusRing(QWidget* window);

// The ring's colour for a window of this palette: the highlight colour when
// it stands out enough from the background, else the text colour, black or
// white, whichever stands out most.
QColor focusRingColor(const QPalette& palette);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

} // namespace Platform
