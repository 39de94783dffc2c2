#pragma once

#include "common/AppState.h"

namespace vantorix {

// The table's mouse handlers; each writes its diagnostic line, then works on the selected
// rows in table order.
void treeviewClick(AppState& state);  // left release: preview
void treeviewClick1(AppState& state); // left double click: open the file
void treeviewClick2(AppState& state); // right press: open the folder

} // namespace vantorix
