/*
 * Builds the read-only dialog for a run plan. It has a selectable summary line on top, a PlanModel
 * shown in a tree view below, and a Close button. The dialog owns the model. Ctrl+C copies the
 * chosen rows through PlanModel::textOf, or the summary when no row is chosen.
 */
#include "shell/plan_window.h"

#include "shell/plan_model.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString summaryOf(const Core::RunPlan& plan)
{
    // A stop wins over the counts: the summary names the entry the run would stop at.
    if (plan.stoppedAt >= 0)
        return Core::planStopText(plan.entries[size_t(plan.stoppedAt)]);
    if (plan.entries.empty())
        return QStringLiteral("No files added.");
    return Core::planCounts(plan);
}

} // namespace

PlanWindow::PlanWindow(Core::RunPlan plan, QWidget* parent)
    : QDialog(parent), m_model(new PlanModel(std::move(plan), this)), m_summary(new QLabel(this)),
      m_view(new QTreeView(this))
{
    setObjectName(QStringLiteral("PlanWindow"));
    setWindowTitle(QStringLiteral("Folders the Run Would Make"));
    m_summary->setObjectName(QStringLiteral("PlanSummary"));
    m_summary->setText(summaryOf(m_model->plan()));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_view->setObjectName(QStringLiteral("PlanView"));
    m_view->setModel(m_model);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With whole rows selected, selectedRows in copySelection yields one index per chosen row.
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAccessibleName(QStringLiteral("Folders"));
    // Group rows span every column so that a file's path and note are not clipped to the narrow
    // Line column.
    for (int group = 0; group < m_model->rowCount(); ++group)
        m_view->setFirstColumnSpanned(group, QModelIndex(), true);
    m_view->expandAll();
    m_view->header()->setStretchLastSection(true);
    m_view->setColumnWidth(PlanModel::LineColumn, 70);
    m_view->setColumnWidth(PlanModel::FolderColumn, 260);
    m_view->setColumnWidth(PlanModel::HostColumn, 260);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close rejects the dialog, since there is nothing to accept.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &PlanWindow::copySelection);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    resize(820, 480);
}

QString PlanWindow::summary() const
{
    return m_summary->text();
}

void PlanWindow::copySelection()
{
    // With no row chosen, the line on top.
    const QModelIndexList chosen = m_view->selectionModel()->selectedRows();
    QGuiApplication::clipboard()->setText(chosen.isEmpty() ? summary() : m_model->textOf(chosen));
}
