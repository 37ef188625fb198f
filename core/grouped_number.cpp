#include "core/grouped_number.h"

#include <QLocale>

namespace Core {

QString groupedNumber(qint64 n)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n);
}

} // namespace Core
