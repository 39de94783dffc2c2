#pragma once

#include "Requests.h"
#include "common/AppState.h"
#include "image/RgbaImage.h"

namespace vantorix {

// The window's scan commands. Each checks its request, read from the bound values; a refusal
// becomes a "啊欧" box and nothing else changes.
void start(AppState& state);        // the start button: the search
void SearchBW(AppState& state);     // black-and-white pictures of the search folder's tree
void SearchRepeat(AppState& state); // groups of near-identical pictures in that tree

// A refusal as the window shows it: its box, and the first tab for an empty path.
void showRefusal(Window& window, const Refusal& refusal);

// The search once its request passed checkSearch and was written into the bound values:
// the status, the emptied table and error list, `soughtPreview` shown, the scan of the
// chosen measure timed into the status label, then the auto-filter and the error-list box.
void runCheckedSearch(AppState& state, const RgbaImage& soughtPreview);

// The frame the folder-only scans share, once their request passed checkFolderScan: the
// status, the emptied table, then `body` timed into the status label.
void runCheckedFolderScan(AppState& state, void (*body)(AppState&));

// The whole folder-only command: the check of the bound search folder, then the frame.
void runFolderScan(AppState& state, void (*body)(AppState&));

} // namespace vantorix
