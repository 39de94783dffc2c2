#pragma once

#include "common/AppState.h"

#include <optional>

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

// The status text at the end of a scan: the elapsed time, after "已停止，" when the user
// stopped it.
QString endOfScanText(double seconds, bool stopped);

// What keeps a search folder or a sought picture from being used, as a sentence naming
// it; nothing when it can be used. The picture's pixels are not decoded here.
std::optional<QString> folderProblem(const QString& folderText);
std::optional<QString> soughtPictureProblem(const QString& pictureText);

// One scan of a command, from its start to its end: the window offers to stop it meanwhile
// and starts no other scan. Ends at the latest when it goes out of scope.
class ScanSession {
  public:
    explicit ScanSession(Window& window);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;
    // Ends the scan; true when the user stopped it.
    bool end();

  private:
    Window& m_window;
    bool m_running = true;
    bool m_stopped = false;
};

inline const QString kTitleOops = QStringLiteral("啊欧");

} // namespace vantorix
