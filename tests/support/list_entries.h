#pragma once

#include "inputlist/input_list.h"

#include <QStringList>

// The input list's entries in order, for comparing in one step.
inline QStringList listEntries(const InputList::Model& list)
{
    return {list.entries().begin(), list.entries().end()};
}
