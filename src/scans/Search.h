#pragma once

#include "common/AppState.h"

namespace vantorix {

// The command of the start button.
void start(AppState& state);

// The five search scans. Each reads var2 and var1 once before its loop and var3 at every
// comparison; rows go into the table, failed paths into ERRORlist.
void startSearch01(AppState& state); // difference code 7 x 6, the search folder alone
void startSearch0(AppState& state);  // difference code 51 x 50, the whole tree
void startSearch1(AppState& state);  // histogram
void startSearch2(AppState& state);  // dominant colour
void startSearch3(AppState& state);  // file names

// Scores of the two difference-code searches for a distance d.
double scoreFine(int d);   // 51 x 50: (100 / 50^2) x (2500 - d)
double scoreCoarse(int d); // 7 x 6: 100 - 2.38 x d

// The sought picture in the upper preview; `path` in the lower one. Throw on failure,
// leaving the preview as it was.
void showPic1(AppState& state);
void showPic2(AppState& state, const std::filesystem::path& path);

// "耗时" + seconds rounded to 3 places + "秒".
QString elapsedText(double seconds);
// Wall-clock seconds, for the elapsed time the status label shows.
double wallClock();

// The command frame the folder-only scans share: the search-folder check, the status,
// the emptied table, then `body` timed into the status label.
void runFolderScan(AppState& state, void (*body)(AppState&));

inline const QString kTitleOops = QStringLiteral("啊欧");

} // namespace vantorix
