#include "Sorting.h"

#include "common/Text.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vantorix {

namespace {

// Maps a UTF-16 unit so that unit order equals code point order: surrogates (which only
// encode code points above U+FFFF) move above U+E000..U+FFFF.
char16_t codePointOrder(char16_t u) {
    if (u >= 0xD800)
        return u >= 0xE000 ? char16_t(u - 0x800) : char16_t(u + 0x2000);
    return u;
}

std::vector<int> identityOrder(int n) {
    std::vector<int> order(std::size_t(n), 0);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = codePointOrder(a[i].unicode());
        const char16_t y = codePointOrder(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void treeview_sort_column1(AppState& state, char column, bool reverse) {
    const int col = columnIndex(column);
    ResultTable& tree = state.tree;
    std::vector<int> order = identityOrder(tree.size());
    // Identifiers are unique, so this is a total order and the rows' current order plays no part.
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        int c = compareCodePoints(tree.cell(x, col), tree.cell(y, col));
        if (c == 0)
            c = tree.identifier(x) < tree.identifier(y) ? -1 : 1;
        return reverse ? c > 0 : c < 0;
    });
    tree.reorder(order);
    state.headingDescending[std::size_t(col)] = !reverse;
}

void treeview_sort_column2(AppState& state, char column, bool reverse) {
    const int col = columnIndex(column);
    ResultTable& tree = state.tree;
    // Every text is read before anything moves: a text that is no number ends the sort
    // with the table and the heading's direction untouched.
    std::vector<double> keys;
    keys.reserve(std::size_t(tree.size()));
    for (int i = 0; i < tree.size(); ++i)
        keys.push_back(doubleOrThrow(tree.cell(i, col)));
    std::vector<int> order = identityOrder(tree.size());
    // Stable in both directions: equal numbers keep their current relative order.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const double kx = keys[std::size_t(x)], ky = keys[std::size_t(y)];
        return reverse ? kx > ky : kx < ky;
    });
    tree.reorder(order);
    state.headingDescending[std::size_t(col)] = !reverse;
}

void headingClicked(AppState& state, char column) {
    const bool reverse = state.headingDescending[std::size_t(columnIndex(column))];
    if (column == 'a' || column == 'e')
        treeview_sort_column2(state, column, reverse);
    else
        treeview_sort_column1(state, column, reverse);
}

} // namespace vantorix
