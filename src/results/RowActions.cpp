#include "RowActions.h"

#include "common/Diagnostics.h"
#include "platform/Platform.h"
#include "scans/Search.h"

namespace vantorix {

std::filesystem::path rowFile(const ResultRow& row) {
    if (!row.file.empty())
        return row.file;
    // Plain text join: a folder text that already ends in a separator gets a second one.
    return platform::toPath(row.folder() + platform::pathSeparator() + row.stem() + row.extension());
}

std::filesystem::path rowFolder(const ResultRow& row) {
    if (!row.file.empty())
        return row.file.parent_path();
    return platform::toPath(row.folder());
}

void treeviewClick(AppState& state) {
    diag(QStringLiteral("单击"));
    for (const int r : state.selectedRows())
        showPic2(state, rowFile(state.tree.row(r)));
}

void treeviewClick1(AppState& state) {
    diag(QStringLiteral("双击"));
    for (const int r : state.selectedRows())
        state.window.openDocument(rowFile(state.tree.row(r)));
}

void treeviewClick2(AppState& state) {
    diag(QStringLiteral("右击"));
    for (const int r : state.selectedRows())
        state.window.showFolder(rowFolder(state.tree.row(r)));
}

} // namespace vantorix
