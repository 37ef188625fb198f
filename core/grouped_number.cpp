/*
 * Formats counts with a fixed UK English locale, so groups always use commas.
 */
#include "core/grouped_number.h"

#include <QLocale>

namespace Core {

QString groupedNumber(qint64 n)
{
    static const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    return english.toString(qlonglong(n));
}

} // namespace Core
