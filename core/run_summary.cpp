#include "core/run_summary.h"

namespace Core {

namespace {

constexpr size_t kShownPerSection = 10;

void appendSection(QString& text, const std::vector<RunFailure>& failures, const char* singular,
                   const char* plural)
{
    if (failures.empty())
        return;
    text += QStringLiteral("\r\r%1 %2:")
                .arg(failures.size())
                .arg(QLatin1String(failures.size() == 1 ? singular : plural));
    const size_t shown = std::min(failures.size(), kShownPerSection);
    for (size_t i = 0; i < shown; ++i)
        text += u'\r' + failures[i].what + QStringLiteral(" (") + failures[i].description + u')';
    if (failures.size() > shown)
        text += QStringLiteral("\r... and %1 more.").arg(failures.size() - shown);
}

} // namespace

QString runSummary(const std::vector<RunFailure>& folders, const std::vector<RunFailure>& listFiles)
{
    QString text = QStringLiteral("Done.");
    appendSection(text, folders, "folder could not be created", "folders could not be created");
    appendSection(text, listFiles, "list file could not be read", "list files could not be read");
    return text;
}

} // namespace Core
