#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

// One entry of the list's context menu: its text, whether it can be chosen
// now, and what choosing it does.
struct ListMenuEntry {
    QString text;
    bool enabled = true;
    std::function<void()> act;
    QKeySequence keys; // shown beside the text; the window's shortcut does the work
};

// A context menu of the entries in order, to be deleted when closed.
QMenu* buildListMenu(QWidget* parent, const std::vector<ListMenuEntry>& entries);
