#pragma once

#include "common/Window.h"

#include <QString>
#include <QTextStream>

namespace vantorix::cli {

// The window the scans talk to when there is none. The progress text goes to `progress`
// (standard error on a terminal), rewritten in place. Message boxes are dropped: the command
// line reports refusals from the typed checks and names unreadable files as it meets them.
class CliWindow : public Window {
  public:
    explicit CliWindow(QTextStream* progress) : m_progress(progress) {}

    void setStatusText(const QString&) override {}
    void setProgressText(const QString& text) override;
    void selectTab(int) override {}
    void messageBox(const QString&, const QString&) override {}
    void processEvents() override {}
    bool closing() const override { return false; }
    void showPreview(Preview, const RgbaImage&) override {}
    void openDocument(const std::filesystem::path&) override {}
    void showFolder(const std::filesystem::path&) override {}

    // Blanks the progress line, so that what follows starts on a clean line.
    void clearProgress();

  private:
    QTextStream* m_progress;
    int m_shownColumns = 0;
};

// True when the stream writes to a terminal.
bool writesToTerminal(const QTextStream& stream);

} // namespace vantorix::cli
