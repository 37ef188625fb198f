#pragma once

#include "core/run_plan.h"

#include <QAbstractItemModel>

#include <vector>

// The plan of a run as a two-level table: each list file of the run, and
// below it the folders its lines name, in the run's order. Read-only.
class PlanModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { LineColumn, FolderColumn, HostColumn, StateColumn, ColumnCount };

    explicit PlanModel(Core::RunPlan plan, QObject* parent = nullptr);

    const Core::RunPlan& plan() const { return m_plan; }
    // The rows of `index` as text, one a line: a folder as the command line's
    // plan prints it (state, host path, folder, FILE:LINE, cause; tabs
    // between), a list file as its path and what became of it.
    QString textOf(const QModelIndexList& indexes) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // A list file of the run and its rows in the plan.
    struct Group {
        qsizetype entry;
        qsizetype first; // index of its first row in the plan
        qsizetype count;
        QString note; // why it has no rows, when it could not be read
    };
    void buildGroups();
    QString groupText(const Group& group) const;
    QString rowText(const Core::PlanRow& row) const;
    QVariant rowData(const Core::PlanRow& row, int column) const;

    Core::RunPlan m_plan;
    std::vector<Group> m_groups;
};
