#include "inputlist/view/list_menu.h"

#include <QAction>
#include <QMenu>

QMenu* buildListMenu(QWidget* parent, const std::vector<ListMenuEntry>& entries)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("listMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ListMenuEntry& entry : entries) {
        QString text = entry.text;
        if (!entry.keys.isEmpty())
            text += u'\t' + entry.keys.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(text);
        action->setEnabled(entry.enabled);
        // The menu is hidden before it triggers, so an entry may show a box.
        QObject::connect(action, &QAction::triggered, menu, entry.act);
    }
    return menu;
}
