#pragma once

#include <QDir>
#include <QString>

// The threads the test process has now, to prove a run leaves none behind.
inline int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}
