#include "RowActions.h"

#include "common/Diagnostics.h"

namespace vantorix {

void treeviewClick(AppState&) {
    diag(QStringLiteral("单击"));
}
void treeviewClick1(AppState&) {
    diag(QStringLiteral("双击"));
}
void treeviewClick2(AppState&) {
    diag(QStringLiteral("右击"));
}

} // namespace vantorix
