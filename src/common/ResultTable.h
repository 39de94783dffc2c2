#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vantorix {

inline constexpr int kColumnCount = 8;

// One row of the result table: the eight texts of columns a to h, and the file the row
// names exactly as the operating system gave its path, so that names which are not valid
// text still open, copy and reach the desktop whole.
struct ResultRow {
    std::array<QString, kColumnCount> texts;
    std::filesystem::path file;

    const QString& score() const { return texts[0]; }
    const QString& folder() const { return texts[1]; }
    const QString& stem() const { return texts[2]; }
    const QString& extension() const { return texts[3]; }
    const QString& sizeKb() const { return texts[4]; }
    const QString& dimensions() const { return texts[5]; }
    const QString& time() const { return texts[6]; }
    const QString& remark() const { return texts[7]; }
};

// Column id "a".."h" to index 0..7.
int columnIndex(char id);
char columnId(int index);

// The table every command shares. Rows hold only texts; each gets an identifier from a
// counter that only grows, so later rows always have larger identifiers. Reordering keeps
// identifiers and, through the persistent indexes, the view's selection.
class ResultTable : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit ResultTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int size() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const ResultRow& row(int position) const { return m_rows[std::size_t(position)].row; }
    std::uint64_t identifier(int position) const { return m_rows[std::size_t(position)].id; }
    const QString& cell(int position, int column) const { return row(position).texts[std::size_t(column)]; }

    // Appends at the end; returns the new row's identifier.
    std::uint64_t append(ResultRow row);
    // Removes every row (the identifier counter goes on).
    void clear();
    // Removes every row and hands them over in their order (as clear, the counter goes on).
    std::vector<ResultRow> takeAll();
    // order[k] is the current position of the row that moves to position k.
    void reorder(const std::vector<int>& order);

    static const std::array<QString, kColumnCount>& headings();

  private:
    struct Entry {
        std::uint64_t id;
        ResultRow row;
    };
    std::vector<Entry> m_rows;
    std::uint64_t m_counter = 0;
};

} // namespace vantorix
