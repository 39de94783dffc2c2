#pragma once

#include "common/AppState.h"

#include <QStringView>

namespace vantorix {

// Heading commands. `column` is the column id 'a'..'h'; `reverse` true sorts descending.
// On completion each flips its heading's next direction in state.headingDescending.
void treeview_sort_column1(AppState& state, char column, bool reverse); // text
void treeview_sort_column2(AppState& state, char column, bool reverse); // numeric

// What a click on heading `column` runs: the column's sort with its heading's next direction.
void headingClicked(AppState& state, char column);

// Orders two texts by Unicode code point (negative, zero, positive). Plain UTF-16 unit order
// puts characters beyond U+FFFF before U+E000..U+FFFF, which code point order does not.
int compareCodePoints(QStringView a, QStringView b);

} // namespace vantorix
