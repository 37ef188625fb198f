/*
 * Cuts a product name back word by word from its end.
 */
#include "shell/application_title.h"

namespace Shell {

QString shortenedTitle(const QString& productName)
{
    constexpr qsizetype kLongest = 40;
    QString text = productName;
    qsizetype space = text.lastIndexOf(u' ');
    if (space < 0)
        return text;
    // The loop always runs at least once: "A B" gives "A". It stops when the text fits in 40
    // characters or only one word is left.
    do {
        text.truncate(space);
        space = text.lastIndexOf(u' ');
    } while (text.size() > kLongest && space >= 0);
    return text;
}

} // namespace Shell
