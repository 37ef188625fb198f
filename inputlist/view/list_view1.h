#pragma once

#include "core/run_context.h"
#include "inputlist/add_folder.h"
#include "inputlist/view/list_menu.h"

#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

#include <functional>

namespace InputList {
class Model;
}
class QMenu;
class QMimeData;
namespace Platform {
class WindowServices;
}

// The one-column report view of the input list: preview on click or on
// moving the selection with the keyboard, removal by Delete or double-click,
// reordering by dragging entries with the mouse, and a context menu (right
// button, Menu key, Shift+F10) for the selected entry.
class ListView1 : public QTreeView {
    Q_OBJECT
public:
    // Paths translate with the context's environment; a drop's walk runs with
    // the context.
    ListView1(const Core::RunContext& context, InputList::Model* list,
              Platform::WindowServices& services, QWidget* parent = nullptr);

    // How a drop's walk spreads its calls over threads.
    void setCallPolicy(const Concurrency::CallPolicy& policy) { m_context.calls = policy; }

    // Asked before removal and clearing: the window shows the busy mark.
    void setBusyQuery(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }

    // A folder walk's work, given its progress hooks and the services its
    // boxes go through.
    using WalkWork = std::function<void(const AddFolder::WalkProgress*, Platform::WindowServices&)>;
    // How the window runs a drop's walk (with a progress window); by default
    // it runs without progress.
    void setWalkRunner(std::function<void(const WalkWork&)> runner)
    {
        m_walkRunner = std::move(runner);
    }

    // "Clear List": empties the list unless the window is busy. The preview
    // keeps its text.
    void clearList();

    // Host folder that holds drag.ico; the program's folder unless changed.
    void setProgramFolder(const QString& hostFolder) { m_programFolder = hostFolder; }

    // Entries the window adds to the context menu after the list's own
    // (Open, Show in Folder, Remove from List); asked each time it opens.
    void setMoreMenuEntries(std::function<std::vector<ListMenuEntry>()> more)
    {
        m_moreMenuEntries = std::move(more);
    }
    std::vector<ListMenuEntry> menuEntries();
    // Pops the context menu up at a point of the screen and returns it; none
    // while one is open already.
    QMenu* openContextMenu(const QPoint& globalPos);
    // The open context menu, or null.
    QMenu* contextMenu() const { return m_menu; }

    // Drag state, for the window and the tests.
    bool dragFlag() const { return m_dragFlag; }
    // 1-based position of the entry that follows the pointer, 0 when none.
    int draggedPosition() const;
    // 1-based position of the selected entry, 0 when none.
    int selectedPosition() const;

    // The list's event handlers; the Qt event overrides below call them.
    void ListView1_MouseDown();
    void ListView1_ItemClick(const QModelIndex& item);
    void ListView1_MouseMove(const QPoint& viewportPos);
    void ListView1_MouseUp();
    void ListView1_Click();
    void ListView1_DblClick();
    void ListView1_KeyDown(int key, Qt::KeyboardModifiers shift);
    // Files and folders dragged from a file manager: accepted when the drag
    // carries any; dropped ones are added to the list.
    bool ListView1_OLEDragOver(const QMimeData* data) const;
    void ListView1_OLEDragDrop(const QStringList& paths);

signals:
    // The text the preview box should show (a click on an entry).
    void previewText(const QString& text);
    // The pointer moved over the list (the window's pointer policy resets).
    void pointerMoved();

protected:
    bool isBusy() const { return m_isBusy && m_isBusy(); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Files and folders dropped from a file manager.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    Core::RunContext m_context;
    InputList::Model* m_list;
    Platform::WindowServices& m_services;
    std::function<bool()> m_isBusy;
    std::function<void(const WalkWork&)> m_walkRunner;

private:
    void removeSelected();
    void showDragCursor();
    // The selected entry's path; "" when none is selected.
    QString selectedEntry() const;
    // Where a menu asked for from the keyboard opens: below the current entry.
    QPoint keyboardMenuPos() const;
    // Previews when a key moved the selection away from `before`.
    void previewAfterKey(const QModelIndex& before);

    QString m_programFolder;
    bool m_dragFlag = false;
    // Entries were exchanged since the last press.
    bool m_reordered = false;
    // The release that ends a double-click is no click.
    bool m_doubleClicked = false;
    std::function<std::vector<ListMenuEntry>()> m_moreMenuEntries;
    QPointer<QMenu> m_menu;
    // Follows its entry through removals above it; invalid once the entry
    // itself is removed or the list cleared.
    QPersistentModelIndex m_dragged;
};
