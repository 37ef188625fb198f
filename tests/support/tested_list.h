#pragma once

#include "inputlist/input_list.h"

#include <QAbstractItemModelTester>

// The input list under Qt's model tester: every change it signals is checked
// against the model contract, and a breach fails the running test.
struct TestedList : InputList::Model {
    QAbstractItemModelTester tester{this};
};
