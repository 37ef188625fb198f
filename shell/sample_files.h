#pragma once

#include "platform/environment.h"

#include <QString>

namespace InputList {
class Model;
}
namespace Platform {
class WindowServices;
}

// The example list files in the Samples folder beside the program: their
// paths are recorded (scrambled) at the first start and loaded on request.
namespace Shell {

inline constexpr char16_t kSampleKey[] = u"marigold";

// Characters are taken by their Windows-1252 codes; each code c becomes
// c + k (less 255 past 255). Characters the code page cannot hold are
// carried through unchanged, so a path holding them still loads.
QString ScrambleText(const QString& text, const QString& key, Platform::WindowServices& services);
QString UnscrambleText(const QString& text, const QString& key, Platform::WindowServices& services);

// The plain form: every file of <programFolder>\Samples joined by "|".
QString samplePathsPlainForm(const Platform::Environment& env, const QString& programFolder);
// Writes the scrambled plain form to the setting "Snapshot" of env's user.
void RecordSamplePaths(const Platform::Environment& env, const QString& programFolder,
                       Platform::WindowServices& services);
// Start-up's first-run step: records the paths while "Snapshot" is empty.
void runFirstRunSampleStep(const Platform::Environment& env, const QString& programFolder,
                           Platform::WindowServices& services);
// Appends each recorded sample that exists and is not listed yet, then
// offers to open the Samples folder.
void LoadSampleFiles(const Platform::Environment& env, InputList::Model& list,
                     const QString& programFolder, Platform::WindowServices& services);

} // namespace Shell
