#include "core/drive_map_report.h"

namespace Core {

namespace {

// A key or value as the report quotes it: a long one is cut (a path has no
// use for more, and a box cannot show it).
QString quoted(const QString& text)
{
    constexpr qsizetype kMax = 200;
    if (text.size() <= kMax)
        return text;
    const qsizetype cut = text[kMax - 1].isHighSurrogate() ? kMax - 1 : kMax;
    return text.left(cut) + QChar(0x2026);
}

QString line(const Platform::DriveMapProblem& p)
{
    return QLatin1String("\r\n") + quoted(p.key) + u'=' + quoted(p.value) + QLatin1String(" (") +
           p.reason + u')';
}

} // namespace

QString driveMapReport(const Platform::DriveMap& drives)
{
    const QList<Platform::DriveMapProblem>& problems = drives.problems;
    QString unusable;
    QString twice;
    for (const Platform::DriveMapProblem& p : problems)
        (p.mapped ? twice : unusable) += line(p);
    QString text;
    if (!unusable.isEmpty())
        text = QStringLiteral("These entries of [Drives] in Quillfen.ini name no usable "
                              "folder; their letters are missing drives:") +
               unusable;
    if (!twice.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1String("\r\n");
        text += QStringLiteral("These letters are given more than once in [Drives] in "
                               "Quillfen.ini:") +
                twice;
    }
    return text;
}

} // namespace Core
