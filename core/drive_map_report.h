#pragma once

#include <QString>

namespace Core {

// What start-up tells the user about [Drives] entries that name no usable
// folder: one line per key with its value and what is wrong, "" when every
// mapping is usable. Reading it loads the drive table if nothing has yet.
QString driveMapReport();

} // namespace Core
