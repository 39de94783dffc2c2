#include "RowActions.h"

#include "common/Diagnostics.h"
#include "platform/Platform.h"
#include "scans/Search.h"

namespace vantorix {

namespace {

// A relative path (a search folder typed as "-x" or "--help") would reach the opener as an
// option; handed over absolute, it is always taken as a path.
std::filesystem::path forDesktop(const std::filesystem::path& path) {
    if (path.is_absolute())
        return path;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? std::filesystem::path(".") / path : absolute;
}

} // namespace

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
        state.window.openDocument(forDesktop(rowFile(state.tree.row(r))));
}

void treeviewClick2(AppState& state) {
    diag(QStringLiteral("右击"));
    for (const int r : state.selectedRows())
        state.window.showFolder(forDesktop(rowFolder(state.tree.row(r))));
}

} // namespace vantorix
