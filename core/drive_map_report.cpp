#include "core/drive_map_report.h"

namespace Core {

QString driveMapReport(const Platform::DriveMap& drives)
{
    const QList<Platform::DriveMapProblem>& problems = drives.problems;
    if (problems.isEmpty())
        return QString();
    QString text = QStringLiteral("These entries of [Drives] in Quillfen.ini name no usable "
                                  "folder; their letters are missing drives:");
    for (const Platform::DriveMapProblem& p : problems)
        text +=
            QLatin1String("\r\n") + p.key + u'=' + p.value + QLatin1String(" (") + p.reason + u')';
    return text;
}

} // namespace Core
