/*
 * Keeps the input list's paths in a vector and reports each change to attached views through Qt's
 * model notifications, so every change must go through these methods. The public methods take
 * 1-based positions and turn them into 0-based rows: position 1 is row 0. Appends announce their
 * rows before the vector grows, removal announces one row, clearing resets the whole model, and an
 * edit in place reports the changed row. The view asks for rows, text and the header through the
 * read-only overrides at the end.
 */
#include "inputlist/input_list.h"

#include <iterator>

namespace InputList {

Model::Model(QObject* parent) : QAbstractListModel(parent) {}

void Model::append(const QString& path)
{
    // The new row is the current count: appending to a list of 3 entries inserts row 3.
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(path);
    endInsertRows();
}

void Model::append(const std::vector<QString>& paths)
{
    if (paths.empty())
        return;
    const int row = count();
    // The announced range is inclusive: 2 paths onto 5 entries announce rows 5 to 6.
    beginInsertRows(QModelIndex(), row, row + int(paths.size()) - 1);
    m_entries.insert(m_entries.end(), paths.begin(), paths.end());
    endInsertRows();
}

void Model::append(std::vector<QString>&& paths)
{
    if (paths.empty())
        return;
    const int row = count();
    beginInsertRows(QModelIndex(), row, row + int(paths.size()) - 1);
    // An empty list takes the whole vector over instead of moving each string.
    if (m_entries.empty())
        m_entries = std::move(paths);
    else
        m_entries.insert(m_entries.end(), std::make_move_iterator(paths.begin()),
                         std::make_move_iterator(paths.end()));
    endInsertRows();
}

bool Model::ListContains(const QString& path) const
{
    for (const QString& e : m_entries) {
        if (e == path)
            return true;
    }
    return false;
}

void Model::remove(int position)
{
    // Position 0, negatives and positions past count() change nothing, so the row removed is
    // always one that exists.
    if (position < 1 || position > count())
        return;
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    m_entries.erase(m_entries.begin() + (position - 1));
    endRemoveRows();
}

void Model::clear()
{
    if (m_entries.empty())
        return;
    // A reset instead of a row removal because every row goes; shrink_to_fit then gives the memory
    // back.
    beginResetModel();
    m_entries.clear();
    m_entries.shrink_to_fit();
    endResetModel();
}

void Model::setEntry(int position, const QString& text)
{
    if (position < 1 || position > count())
        return;
    m_entries[size_t(position - 1)] = text;
    const QModelIndex i = index(position - 1);
    // Only the display role is reported as changed, though the tooltip and accessible text read
    // the same entry.
    emit dataChanged(i, i, {Qt::DisplayRole});
}

int Model::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no child rows.
    return parent.isValid() ? 0 : count();
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    // Shown cut in the middle; the whole path where a pointer or a screen
    // reader asks.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)
        return m_entries[size_t(index.row())];
    return {};
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the single column's horizontal header has a caption.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Text File(s)");
    return {};
}

} // namespace InputList
