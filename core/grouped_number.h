#pragma once

#include <QString>

namespace Core {

// A count in the program's English texts whatever the user's language:
// "12,345".
QString groupedNumber(qint64 n);

} // namespace Core
