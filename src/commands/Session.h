#pragma once

#include "common/Window.h"

#include <QString>

namespace vantorix {

// "耗时" + seconds rounded to 3 places + "秒".
QString elapsedText(double seconds);
// Wall-clock seconds, for the elapsed time the status label shows.
double wallClock();

// The status text at the end of a scan: the elapsed time, after "已停止，" when the user
// stopped it.
QString endOfScanText(double seconds, bool stopped);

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

} // namespace vantorix
