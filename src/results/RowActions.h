#pragma once

#include "common/AppState.h"

#include "platform/Platform.h"

#include <filesystem>

namespace vantorix {

// The sought picture (var1) in the upper preview; `path` in the lower one. Throw on failure,
// leaving the preview as it was.
void showPic1(AppState& state);
void showPic2(AppState& state, const std::filesystem::path& path);

// The table's mouse handlers; each writes its diagnostic line, then works on the selected
// rows in table order. A picture that cannot be previewed or a file the desktop refuses
// to open ends the handler at that row with a "啊欧" box naming it; a refused folder is
// named too, and the next row's folder is still opened.
void treeviewClick(AppState& state);  // left release: preview
void treeviewClick1(AppState& state); // left double click: open the file
void treeviewClick2(AppState& state); // right press: open the folder

// The file a row names: the path the scan found when the row has it (so names that are
// not valid text still open), else column b, the platform's separator, then c and d.
std::filesystem::path rowFile(const ResultRow& row);
// The folder that holds the row's file.
std::filesystem::path rowFolder(const ResultRow& row);

// The message when the desktop refuses to open a file (or a folder).
QString desktopRefusalText(const std::filesystem::path& path, bool folder, platform::DesktopRefusal refusal);

} // namespace vantorix
