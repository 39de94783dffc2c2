#pragma once

#include "common/AppState.h"

namespace vantorix {

// Heading commands. `column` is the column id 'a'..'h'; `reverse` true sorts descending.
// On completion each flips its heading's next direction in state.headingDescending.
void treeview_sort_column1(AppState& state, char column, bool reverse); // text
void treeview_sort_column2(AppState& state, char column, bool reverse); // numeric

// What a click on heading `column` runs: the column's sort with its heading's next direction.
void headingClicked(AppState& state, char column);

} // namespace vantorix
