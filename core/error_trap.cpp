/*
 * Builds the error report's text and shows it in a warning box titled "Application Error". The
 * trap records each report's description and clears any earlier file-system failure before showing
 * the box.
 */
#include "core/error_trap.h"

#include "core/product.h"

namespace Core {

QString errorReportText(const QString& description, const QString& location, int label)
{
    return description + QLatin1String("\r\n") + QLatin1String("in ") + location +
           QLatin1String(" at line ") + QString::number(label) + QLatin1String("\r\r") +
           QLatin1String("Please email screenshot of this message to ") +
           QString::fromUtf16(kSupportAddress);
}

// m_location is the prefix, or kReportPrefix when the prefix is empty, then a dot, then the
// location.
ErrorTrap::ErrorTrap(Platform::WindowServices& services, const QString& location,
                     const QString& prefix)
    : m_services(services),
      m_location((prefix.isEmpty() ? QString::fromUtf16(kReportPrefix) : prefix) + u'.' + location)
{
}

void ErrorTrap::report(const QString& description, int label)
{
    m_lastDescription = description;
    // Cleared here because step's FsError handler sets the failure only after report returns, so
    // other errors leave none.
    m_lastFailure.reset();
    m_services.messageBox(
        errorReportText(description, m_location, label), Platform::WindowServices::Buttons::Ok,
        Platform::WindowServices::Icon::Warning, QStringLiteral("Application Error"));
}

} // namespace Core
