#pragma once

#include "core/rftsfso.h"

#include <QString>

#include <vector>

// A list file's lines as RFTSFSO::ReadLines reads them, each as a string of
// its own, for comparing and keeping in tests.
inline std::vector<QString> readLineStrings(const Platform::Environment& env, const QString& path)
{
    const RFTSFSO::ListFileLines file = RFTSFSO::ReadLines(env, path);
    std::vector<QString> lines;
    lines.reserve(size_t(file.size()));
    for (qsizetype i = 0; i < file.size(); ++i)
        lines.push_back(file.at(i).toString());
    return lines;
}
