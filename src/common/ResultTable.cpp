/*
 * Implements the shared result table as a Qt table model over a vector of rows, each tagged with
 * an identifier. Every change is wrapped in Qt's insert, reset or layout notifications so that
 * attached views and selection models stay in step. Identifiers come from a counter that clear and
 * takeAll leave untouched, and reorder remaps persistent indexes so that selections follow their
 * rows.
 */
#include "ResultTable.h"

#include <stdexcept>

namespace vantorix {

// Maps 'a'..'h' to 0..7, for example 'c' to 2; any other character throws.
int columnIndex(char id) {
    if (id < 'a' || id > 'h')
        throw std::invalid_argument("no such column");
    return id - 'a';
}

char columnId(int index) {
    return char('a' + index);
}

ResultTable::ResultTable(QObject* parent) : QAbstractTableModel(parent) {}

int ResultTable::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children, as Qt expects of a table model.
    return parent.isValid() ? 0 : size();
}

int ResultTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultTable::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value instead of indexing out of range.
    if (!index.isValid() || index.row() >= size())
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant ResultTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return headings()[std::size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

std::uint64_t ResultTable::append(ResultRow row) {
    const int at = size();
    beginInsertRows({}, at, at);
    // The pre-increment makes the first identifier 1.
    const std::uint64_t id = ++m_counter;
    m_rows.push_back(Entry{id, std::move(row)});
    endInsertRows();
    return id;
}

void ResultTable::clear() {
    // An empty table sends no reset, so views are not disturbed when nothing changes.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

std::vector<ResultRow> ResultTable::takeAll() {
    std::vector<ResultRow> rows;
    if (m_rows.empty())
        return rows;
    beginResetModel();
    rows.reserve(m_rows.size());
    for (Entry& e : m_rows)
        rows.push_back(std::move(e.row));
    m_rows.clear();
    endResetModel();
    return rows;
}

void ResultTable::reorder(const std::vector<int>& order) {
    if (order.size() != m_rows.size())
        throw std::invalid_argument("reorder needs every row once");
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newPosition inverts order. For order {2,0,1}, the row at 2 moves to the top and newPosition
    // becomes {1,2,0}, so a persistent index on old row 0 moves to row 1.
    std::vector<int> newPosition(order.size());
    std::vector<Entry> moved;
    moved.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        newPosition[std::size_t(order[k])] = int(k);
        moved.push_back(std::move(m_rows[std::size_t(order[k])]));
    }
    m_rows = std::move(moved);
    // Persistent indexes are remapped between the two layout signals, and this is how the view's
    // selection follows its rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.append(index(newPosition[std::size_t(idx.row())], idx.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const std::array<QString, kColumnCount>& ResultTable::headings() {
    static const std::array<QString, kColumnCount> h = {
        QStringLiteral("相似度"),   QStringLiteral("路径"),       QStringLiteral("文件名"),
        QStringLiteral("文件格式"), QStringLiteral("文件大小KB"), QStringLiteral("尺寸"),
        QStringLiteral("修改时间"), QStringLiteral("备注"),
    };
    return h;
}

} // namespace vantorix
