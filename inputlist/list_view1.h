#pragma once

#include <QTreeView>

#include <functional>

class InputList;
namespace Platform {
class WindowServices;
}

// The one-column report view of the input list. (Its mouse, key and preview
// behaviour comes with the input list work.)
class ListView1 : public QTreeView {
    Q_OBJECT
public:
    ListView1(InputList* list, Platform::WindowServices& services, QWidget* parent = nullptr);

    InputList* inputList() const { return m_list; }
    // Asked before removal and clearing: the window shows the busy mark.
    void setBusyQuery(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }

signals:
    // The text the preview box should show (a click on an entry).
    void previewText(const QString& text);
    // The pointer moved over the list (the window's pointer policy resets).
    void pointerMoved();

protected:
    bool isBusy() const { return m_isBusy && m_isBusy(); }

    InputList* m_list;
    Platform::WindowServices& m_services;
    std::function<bool()> m_isBusy;
};
