#include "Sorting.h"

namespace vantorix {

void treeview_sort_column1(AppState&, char, bool) {}
void treeview_sort_column2(AppState&, char, bool) {}
void headingClicked(AppState&, char) {}

} // namespace vantorix
