#pragma once

#include "core/rftsfso.h"

#include <QString>

#include <vector>

// A list file's lines as RFTSFSO::ReadLines reads them, each as a string of
// its own, for comparing and keeping in tests.
inline std::vector<QString> readLineStrings(const QString& path)
{
    const RFTSFSO::ListFileLines file = RFTSFSO::ReadLines(path);
    std::vector<QString> lines;
    lines.reserve(file.lines().size());
    for (QStringView line : file.lines())
        lines.push_back(line.toString());
    return lines;
}
