/*
 * Presents a run plan as a two-level tree. buildGroups cuts the plan's flat row vector into one
 * group per list file, and index, parent, rowCount and data read those groups back. A list file's
 * index carries internal id 0 and a folder row carries its group's number plus one, so parent()
 * recovers the group from the id alone. data answers the display and tooltip roles with the same
 * text, and textOf turns a selection into tab-separated lines for copying.
 */
#include "shell/plan_model.h"

#include "core/plain_cause.h"

#include <QStringList>

#include <algorithm>

namespace {
// A list file's index carries 0 as its internal id, a folder's its group + 1.
constexpr quintptr kTopLevel = 0;
} // namespace

PlanModel::PlanModel(Core::RunPlan plan, QObject* parent)
    : QAbstractItemModel(parent), m_plan(std::move(plan))
{
    buildGroups();
}

void PlanModel::buildGroups()
{
    // Rows come file by file, in the entries' order; the run reads no file
    // after the one it stops at.
    const qsizetype files =
        m_plan.stoppedAt >= 0 ? m_plan.stoppedAt + 1 : qsizetype(m_plan.entries.size());
    qsizetype next = 0;
    for (qsizetype entry = 0; entry < files; ++entry) {
        Group g{entry, next, 0, QString()};
        // This relies on rows being sorted by entry. The scan resumes where the previous group
        // ended and takes rows while their entry matches, so a file without rows gets count 0 and
        // first equal to the next group's start.
        while (size_t(next) < m_plan.rows.size() && m_plan.rows[size_t(next)].entry == entry)
            ++next;
        g.count = next - g.first;
        // A read failure recorded for this file wins over the stop note, so a file that both
        // failed and is stoppedAt shows the failure.
        const auto unread =
            std::find_if(m_plan.listFiles.begin(), m_plan.listFiles.end(),
                         [entry](const Core::RunFailure& f) { return f.entry == entry; });
        if (unread != m_plan.listFiles.end())
            g.note = QStringLiteral("cannot be read: ") +
                     Core::plainCause(*unread, Core::FailedItem::ListFile);
        else if (entry == m_plan.stoppedAt)
            g.note = QStringLiteral("its first line does not start with a drive");
        m_groups.push_back(std::move(g));
    }
}

QModelIndex PlanModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kTopLevel);
    // The parent's row, offset by one, becomes the child's id so that no folder index collides
    // with kTopLevel: group 0 gives id 1.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex PlanModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    // This inverts index(): id 3 gives the list file at row 2, column 0.
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int PlanModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Folder rows and cells beyond column 0 have no children, which keeps the tree two levels
    // deep.
    if (parent.internalId() != kTopLevel || parent.column() != 0)
        return 0;
    return int(m_groups[size_t(parent.row())].count);
}

int PlanModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QString PlanModel::groupText(const Group& group) const
{
    QString text = m_plan.entries[size_t(group.entry)];
    if (!group.note.isEmpty())
        text += QStringLiteral(": ") + group.note;
    return text;
}

QVariant PlanModel::rowData(const Core::PlanRow& row, int column) const
{
    switch (column) {
    case LineColumn:
        return QVariant::fromValue(row.line);
    case FolderColumn:
        return row.folder;
    case HostColumn:
        return row.hostPath;
    case StateColumn:
        if (row.state == Core::PlanRow::State::Cannot)
            return QStringLiteral("cannot be created: ") + row.cause;
        return row.state == Core::PlanRow::State::New ? QStringLiteral("new")
                                                      : QStringLiteral("exists");
    default:
        return {};
    }
}

QVariant PlanModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (index.internalId() == kTopLevel) {
        // A list file's text sits only in column 0; the plan window spans that cell across the
        // row.
        if (index.column() != 0)
            return {};
        return groupText(m_groups[size_t(index.row())]);
    }
    const Group& group = m_groups[size_t(index.internalId() - 1)];
    // The group's first row plus the child's row gives the position in the flat plan rows.
    return rowData(m_plan.rows[size_t(group.first + index.row())], index.column());
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[ColumnCount] = {"Line", "Folder", "On this computer", "State"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section])
                                                 : QVariant();
}

QString PlanModel::rowText(const Core::PlanRow& row) const
{
    return QStringList{Core::stateWord(row.state), row.hostPath, row.folder,
                       m_plan.entries[size_t(row.entry)] + u':' + QString::number(row.line),
                       row.cause}
        .join(u'\t');
}

QString PlanModel::textOf(const QModelIndexList& indexes) const
{
    // One line a row, whichever of its cells were chosen, in the table's order.
    std::vector<std::pair<qsizetype, qsizetype>> rows; // group, row (-1: the group itself)
    for (const QModelIndex& i : indexes) {
        if (i.internalId() == kTopLevel)
            rows.emplace_back(i.row(), -1);
        else
            rows.emplace_back(qsizetype(i.internalId() - 1), i.row());
    }
    // Sorting orders by group and then row, and -1 puts a file's own line before its folders.
    // unique then drops the copies a row gets from having one index per chosen cell.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text;
    for (const auto& [group, row] : rows) {
        const Group& g = m_groups[size_t(group)];
        text += (row < 0 ? groupText(g) : rowText(m_plan.rows[size_t(g.first + row)])) + u'\n';
    }
    return text;
}
