#pragma once

#include <QString>

namespace Shell {

// The application title derived from the product name: the name's leading
// words, at most 40 characters where the words allow. A name with spaces
// always loses at least its last word; a name without a space is the title
// as it is.
QString shortenedTitle(const QString& productName);

} // namespace Shell
