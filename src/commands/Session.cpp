/*
 * Formats the elapsed-time status text and brackets one scan. Construction tells the window the
 * scan started; end, called directly or by the destructor, tells it once that the scan ended.
 */
#include "Session.h"

#include "Messages.h"
#include "common/Text.h"

#include <chrono>

namespace vantorix {

QString elapsedText(double seconds) {
    return messages::kElapsedPrefix + numberText(roundHalfEven(seconds, 3)) + messages::kElapsedSuffix;
}

double wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

QString endOfScanText(double seconds, bool stopped) {
    return (stopped ? messages::kStoppedPrefix : QString()) + elapsedText(seconds);
}

ScanSession::ScanSession(Window& window) : m_window(window) {
    m_window.scanStarted();
}

ScanSession::~ScanSession() {
    end();
}

bool ScanSession::end() {
    if (m_running) {
        // A stop request while the window is closing does not count as the user's stop. Later
        // calls skip this block and return the stored answer.
        m_stopped = m_window.stopRequested() && !m_window.closing();
        m_running = false;
        m_window.scanEnded();
    }
    return m_stopped;
}

} // namespace vantorix
