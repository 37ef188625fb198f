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

} // namespace Platform
