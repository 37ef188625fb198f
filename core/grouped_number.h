#pragma once

#include <QString>

namespace Core {

// A count with its thousands grouped by commas ("12,345"), whatever the
// desktop's language.
QString groupedNumber(qint64 n);

} // namespace Core
