#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace InputList {

// The input list: the ordered list files the next creation run works
// through. Positions count from 1; duplicates are allowed; never sorted.
class Model : public QAbstractListModel {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);

    int count() const { return int(m_entries.size()); }
    // Entry text at a 1-based position, 1..count().
    const QString& entry(int position) const
    {
        Q_ASSERT(position >= 1 && position <= count());
        return m_entries[size_t(position - 1)];
    }
    // Appends exactly the string given; no check for duplicates.
    void append(const QString& path);
    // Appends many at once with a single row insertion for the views.
    void append(const std::vector<QString>& paths);
    // The same, taking the strings over instead of copying them.
    void append(std::vector<QString>&& paths);
    // True when some entry equals the path exactly (case-sensitive).
    bool ListContains(const QString& path) const;
    // Out-of-range positions change nothing.
    void remove(int position);
    void clear();
    void setEntry(int position, const QString& text);
    const std::vector<QString>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<QString> m_entries;
};

} // namespace InputList
