/*
 * Draws the command-line progress as one line rewritten in place. setProgressText returns to
 * column 0 with a carriage return and writes over the old text, and clearProgress blanks the
 * widest text shown. Both do nothing when there is no progress stream.
 */
#include "CliWindow.h"

#include "platform/Platform.h"

#include <QFile>

namespace vantorix::cli {

void CliWindow::setProgressText(const QString& text) {
    if (!m_progress)
        return;
    *m_progress << '\r' << text;
    m_progress->flush();
    // Wide characters take two columns; over-counting only blanks a little more later.
    m_shownColumns = std::max(m_shownColumns, int(text.size()) * 2);
}

void CliWindow::clearProgress() {
    if (!m_progress || m_shownColumns == 0)
        return;
    *m_progress << '\r' << QString(m_shownColumns, QLatin1Char(' ')) << '\r';
    m_progress->flush();
    m_shownColumns = 0;
}

// False for a stream whose device is not a QFile with a valid handle.
bool writesToTerminal(const QTextStream& stream) {
    const auto* file = qobject_cast<const QFile*>(stream.device());
    if (!file || file->handle() < 0)
        return false;
    return platform::isTerminal(file->handle());
}

} // namespace vantorix::cli
