/*
 * Builds the shared command state with the selection model bound to the result table, and adds two
 * helpers: selected rows and the filter's default dates.
 */
#include "AppState.h"

#include <algorithm>

namespace vantorix {

AppState::AppState(Window& w) : window(w), selection(&tree) {}

std::vector<int> AppState::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selection.selectedRows())
        rows.push_back(index.row());
    // Sorting gives callers rows top to bottom, whatever order the selection listed them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::pair<QString, QString> defaultDateRange(const QDate& today) {
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    return {today.addDays(-7).toString(fmt), today.toString(fmt)};
}

} // namespace vantorix
