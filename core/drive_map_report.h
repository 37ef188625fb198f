#pragma once

#include "platform/drive_map.h"

#include <QString>

namespace Core {

// What start-up tells the user about [Drives] entries that name no usable
// folder: one line per key with its value and what is wrong, "" when every
// mapping is usable.
QString driveMapReport(const Platform::DriveMap& drives);

} // namespace Core
