#pragma once

#include <QString>

namespace App {

// One argument's bytes as text. Valid UTF-8 is decoded as it stands, a leading
// U+FEFF included (it is part of a file's name); a byte that is no part of
// valid UTF-8 is kept as the lone surrogate U+DC00 + byte, so the argument can
// still be named as given.
QString decodeArgument(const char* bytes);

// Whether a decoded argument is a name the host can be asked for: it held
// only valid UTF-8.
bool isUsableName(const QString& argument);

// An argument as given, for a message: bytes that were not UTF-8 and
// control characters as \xHH.
QString shownArgument(const QString& argument);

} // namespace App
