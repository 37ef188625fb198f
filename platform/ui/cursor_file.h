#pragma once

#include "platform/environment.h"

#include <QCursor>
#include <QString>

namespace Platform {

// Loads a pointer image from a cursor (.cur) or icon (.ico) file, path in
// program notation. A cursor file's hot spot is kept; an icon's is its
// centre. Throws Platform::FsError when the file cannot be read, and one of
// 481 "Invalid picture" when it holds no image.
QCursor loadCursorFile(const Environment& env, const QString& path);

} // namespace Platform
