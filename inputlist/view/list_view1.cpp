#include "inputlist/view/list_view1.h"

#include "core/rftsfso.h"
#include "inputlist/adding.h"
#include "inputlist/input_list.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/ui/cursor_file.h"
#include "platform/window_services.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

namespace {

// Screen rows (pixels) above and below which a drag step scrolls the list.
constexpr int kScrollUpBelowY = 305;
constexpr int kScrollDownAboveY = 364;

// The keys that ask for the context menu besides the Menu key.
bool asksForMenu(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Menu ||
           (key.key() == Qt::Key_F10 &&
            (key.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

} // namespace

ListView1::ListView1(const Core::RunContext& context, InputList::Model* list,
                     Platform::WindowServices& services, QWidget* parent)
    : QTreeView(parent), m_context(context), m_list(list), m_services(services),
      m_programFolder(QCoreApplication::applicationDirPath())
{
    setModel(list);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // A million rows stay cheap only when no row is measured on its own.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Entries are reordered by our own drag steps and never dragged out;
    // drops of files are left to the drop handling.
    setDragEnabled(false);
    // Long paths keep their drive and their file name; the middle gives way
    // (the whole path is the entry's tooltip). Widening the column shows more.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // Moves without a button pressed also reach the pointer policy.
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool ListView1::ListView1_OLEDragOver(const QMimeData* data) const
{
    return InputList::carriesFiles(m_context.environment, data);
}

void ListView1::ListView1_OLEDragDrop(const QStringList& paths)
{
    const WalkWork work = [&](const AddFolder::WalkProgress* progress,
                              Platform::WindowServices& services) {
        InputList::addDropped(m_context.anew(), paths, *m_list, services, progress);
    };
    if (m_walkRunner)
        m_walkRunner(work);
    else
        work(nullptr, m_services);
}

void ListView1::dragEnterEvent(QDragEnterEvent* event)
{
    if (ListView1_OLEDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView1::dragMoveEvent(QDragMoveEvent* event)
{
    if (ListView1_OLEDragOver(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView1::dropEvent(QDropEvent* event)
{
    const QStringList paths = InputList::droppedPaths(m_context.environment, event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ListView1_OLEDragDrop(paths);
}

int ListView1::draggedPosition() const
{
    return m_dragged.isValid() ? m_dragged.row() + 1 : 0;
}

int ListView1::selectedPosition() const
{
    if (!selectionModel())
        return 0;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void ListView1::clearList()
{
    if (isBusy())
        return;
    m_list->clear();
}

void ListView1::ListView1_MouseDown()
{
    m_dragFlag = true;
    m_reordered = false;
}

void ListView1::ListView1_ItemClick(const QModelIndex& item)
{
    showDragCursor();
    const int selected = selectedPosition();
    m_dragged =
        selected ? QPersistentModelIndex(m_list->index(selected - 1)) : QPersistentModelIndex(item);
}

void ListView1::ListView1_MouseMove(const QPoint& viewportPos)
{
    emit pointerMoved();
    if (!m_dragFlag)
        return;

    const QModelIndex hovered =
        viewport()->rect().contains(viewportPos) ? indexAt(viewportPos) : QModelIndex();
    if (!hovered.isValid() || !m_dragged.isValid())
        return;
    const int hoveredPos = hovered.row() + 1;
    const int draggedPos = m_dragged.row() + 1;
    if (m_list->entry(draggedPos) == m_list->entry(hoveredPos))
        return;

    const QString s = m_list->entry(draggedPos);
    m_list->setEntry(draggedPos, m_list->entry(hoveredPos));
    m_list->setEntry(hoveredPos, s);
    const QModelIndex target = m_list->index(hoveredPos - 1);
    // Only the rule below scrolls during a drag, not Qt's follow-the-current.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    setAutoScroll(autoScrolls);
    m_dragged = QPersistentModelIndex(target);
    m_reordered = true;

    const int y = m_services.cursorPos().y();
    if (y < kScrollUpBelowY && hoveredPos > 1)
        scrollTo(m_list->index(hoveredPos - 2));
    else if (y > kScrollDownAboveY && hoveredPos < m_list->count())
        scrollTo(m_list->index(hoveredPos));
}

void ListView1::ListView1_MouseUp()
{
    m_dragFlag = false;
    // Back to the arrow: the list shows the window's pointer again, which is
    // the arrow over the list unless the window is busy.
    viewport()->unsetCursor();
}

void ListView1::ListView1_Click()
{
    const int selected = selectedPosition();
    if (!selected)
        return;
    QString text;
    try {
        // The box shows the first piece only, so only that much is read.
        const std::vector<QString> pieces =
            RFTSFSO::ReadWholeFile(m_context.environment, m_list->entry(selected), 1);
        if (!pieces.empty())
            text = pieces.front();
    } catch (const Platform::FsError&) {
        // A file that moved, vanished or is locked leaves the preview as it is.
        return;
    }
    emit previewText(text);
}

void ListView1::ListView1_DblClick()
{
    removeSelected();
}

void ListView1::ListView1_KeyDown(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    if (key == Qt::Key_Delete)
        removeSelected();
}

void ListView1::removeSelected()
{
    if (isBusy() || m_list->count() == 0)
        return;
    const int selected = selectedPosition();
    if (selected)
        m_list->remove(selected);
}

QString ListView1::selectedEntry() const
{
    const int selected = selectedPosition();
    return selected ? m_list->entry(selected) : QString();
}

std::vector<ListMenuEntry> ListView1::menuEntries()
{
    const QString path = selectedEntry();
    const bool some = !path.isEmpty();
    std::vector<ListMenuEntry> entries{
        {QStringLiteral("Open"), some, [this, path] { m_services.openFile(path); }, {}},
        {QStringLiteral("Show in Folder"),
         some,
         [this, path] { m_services.showInFolder(path); },
         {}},
        {QStringLiteral("Remove from List"), some && !isBusy(), [this] { removeSelected(); }, {}},
    };
    if (m_moreMenuEntries) {
        for (ListMenuEntry& more : m_moreMenuEntries())
            entries.push_back(std::move(more));
    }
    return entries;
}

QMenu* ListView1::openContextMenu(const QPoint& globalPos)
{
    if (m_menu && m_menu->isVisible())
        return nullptr;
    // The menu takes the pointer: the release of the button that opened it
    // never reaches the list, so no drag goes on behind it.
    m_dragFlag = false;
    m_menu = buildListMenu(this, menuEntries());
    m_menu->popup(globalPos);
    return m_menu;
}

QPoint ListView1::keyboardMenuPos() const
{
    const QModelIndex current = currentIndex();
    QRect place = current.isValid() ? visualRect(current) : QRect();
    if (!place.isValid() || !viewport()->rect().intersects(place))
        return viewport()->mapToGlobal(QPoint(0, 0));
    return viewport()->mapToGlobal(QPoint(place.left(), place.bottom()));
}

void ListView1::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    openContextMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                : keyboardMenuPos());
}

void ListView1::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // Qt makes the first entry current, unselected, when the focus arrives;
    // then neither Down nor Home would ever select it. With no current entry
    // the first key takes the first entry.
    if (!selectedPosition() && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void ListView1::previewAfterKey(const QModelIndex& before)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current == before)
        return;
    // Only a move that took the selection along: Ctrl+arrows move the
    // current entry alone.
    if (selectedPosition() == current.row() + 1)
        ListView1_Click();
}

void ListView1::showDragCursor()
{
    // Through the reader that refuses pipes and devices, as HAND-M.CUR is.
    const QString folder = Platform::fromHostPath(m_context.environment, m_programFolder);
    if (folder.isEmpty())
        return;
    try {
        viewport()->setCursor(
            Platform::loadCursorFile(m_context.environment, folder + QStringLiteral("\\drag.ico")));
    } catch (const Platform::FsError&) {
        // No picture, no drag pointer.
    }
}

void ListView1::mousePressEvent(QMouseEvent* event)
{
    ListView1_MouseDown();
    QTreeView::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    if (!viewport()->rect().contains(pos))
        return;
    const QModelIndex item = indexAt(pos);
    if (item.isValid())
        ListView1_ItemClick(item);
}

void ListView1::mouseMoveEvent(QMouseEvent* event)
{
    // Qt's own drag-selection is left out: moving with a button down is
    // the reordering drag.
    ListView1_MouseMove(event->position().toPoint());
}

void ListView1::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    // Every release ends the drag, also one outside the list, so the flag
    // never stays set while the pointer merely passes over the entries.
    // A release that ends a reordering drag is no click: the box keeps the
    // file it showed.
    const bool reordered = m_reordered;
    const bool doubleClicked = std::exchange(m_doubleClicked, false);
    ListView1_MouseUp();
    if (event->button() == Qt::LeftButton && !reordered && !doubleClicked &&
        viewport()->rect().contains(event->position().toPoint()))
        ListView1_Click();
}

void ListView1::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click neither starts a drag nor changes the
    // selection: it removes the entry the first click selected.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        // The entry that moves into the removed one's place is not previewed.
        m_doubleClicked = true;
        ListView1_DblClick();
    }
}

void ListView1::keyPressEvent(QKeyEvent* event)
{
    if (asksForMenu(*event)) {
        event->accept();
        openContextMenu(keyboardMenuPos());
        return;
    }
    ListView1_KeyDown(event->key(), event->modifiers());
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        return;
    }
    // Moving the selection with the keyboard previews it as a click does.
    const QPersistentModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    previewAfterKey(before);
}
