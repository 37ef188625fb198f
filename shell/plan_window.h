#pragma once

#include "core/run_plan.h"

#include <QDialog>

class PlanModel;
class QLabel;
class QTreeView;

// "Show Folders…": every folder that "Start Creating Folders" would make
// from the list, grouped by list file, with the counts on top. Read-only:
// rows can be copied as text (Ctrl+C), nothing else is done.
class PlanWindow : public QDialog {
    Q_OBJECT
public:
    explicit PlanWindow(Core::RunPlan plan, QWidget* parent = nullptr);

    // What the line on top says: the counts, or where the run would stop.
    QString summary() const;
    PlanModel* model() const { return m_model; }
    QTreeView* view() const { return m_view; }
    // Puts the chosen rows on the clipboard as text; with none chosen, the
    // line on top.
    void copySelection();

private:
    PlanModel* m_model;
    QLabel* m_summary;
    QTreeView* m_view;
};
