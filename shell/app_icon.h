#pragma once

#include <QIcon>

namespace Shell {

// The application's icon: images of 32, 48, 128 and 256 pixels.
QIcon applicationIcon();

} // namespace Shell
