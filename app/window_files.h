#pragma once

#include <QStringList>

namespace Core {
struct RunContext;
}
namespace InputList {
class Model;
}
class QIODevice;
namespace Platform {
class Environment;
class WindowServices;
} // namespace Platform

namespace App {

// The FILEs of the command line that can go into the input list: each made
// absolute (from the current folder) and turned into program notation in
// `env`, in order. What is not an existing regular file, or cannot be expressed, is
// left out with one line on `err`.
QStringList listFilesToAdd(const Platform::Environment& env, const QStringList& hostFiles,
                           QIODevice& err);

// Appends them as a drop of those files onto the list would.
void addAsDropped(const Core::RunContext& context, const QStringList& paths, InputList::Model& list,
                  Platform::WindowServices& services);

} // namespace App
