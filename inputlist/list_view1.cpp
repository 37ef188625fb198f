/*
 * Sets up a flat, single-selection tree view over the given list, with uniform row heights and no
 * expand decorations.
 */
#include "inputlist/list_view1.h"

#include "inputlist/input_list.h"

ListView1::ListView1(InputList* list, Platform::WindowServices& services, QWidget* parent)
    : QTreeView(parent), m_list(list), m_services(services)
{
    setModel(list);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}
