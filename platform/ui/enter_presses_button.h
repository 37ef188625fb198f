#pragma once

class QAbstractButton;

namespace Platform {

// Lets Enter and keypad Enter press a focused button, as Space does,
// without making it a default button (which would change its look).
void pressOnEnter(QAbstractButton* button);

} // namespace Platform
