/*
 * Keeps the process-wide application title in one function-local static, and converts program line
 * breaks to LF.
 */
#include "platform/window_services.h"

namespace Platform {

namespace {
QString& titleStorage()
{
    static QString title;
    return title;
}
} // namespace

void setApplicationTitle(const QString& title)
{
    titleStorage() = title;
}
QString applicationTitle()
{
    return titleStorage();
}

QString withLineFeeds(const QString& text)
{
    QString out = text;
    // CR LF is replaced first, so each pair becomes one LF rather than two.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

} // namespace Platform
