#pragma once

#include <QString>

namespace Platform {

// Asks the desktop's file manager to show the file selected (the session
// bus's org.freedesktop.FileManager1), and opens the folder that holds it
// when no file manager answers. Returns at once; the answer is awaited in
// the event loop.
void showFileInFileManager(const QString& hostFile);

} // namespace Platform
