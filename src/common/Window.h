#pragma once

#include "image/RgbaImage.h"

#include <QString>

#include <filesystem>

namespace vantorix {

enum class Preview { Upper, Lower };

// The title of every box that says something went wrong or was refused.
inline const QString kTitleOops = QStringLiteral("啊欧");

// Everything the commands need of the window. The real window implements it; tests and
// the command-line program pass their own. Message boxes return when the user closed
// them; the answer is never used.
class Window {
  public:
    virtual ~Window() = default;

    virtual void setStatusText(const QString& text) = 0;   // label3
    virtual void setProgressText(const QString& text) = 0; // x, shown by label4
    virtual void selectTab(int index) = 0;
    virtual void messageBox(const QString& title, const QString& message) = 0;
    // Repaint and run pending user input, which may run other commands nested in this call.
    virtual void processEvents() = 0;
    // True once the user closed the window: running scans stop at their next candidate.
    virtual bool closing() const = 0;
    // A scan command begins and ends its scan. Meanwhile the window offers to stop it and
    // starts no other scan.
    virtual void scanStarted() {}
    virtual void scanEnded() {}
    // True once the user asked to stop the running scan: it stops at its next candidate and
    // keeps what it listed so far.
    virtual bool stopRequested() const { return false; }
    virtual void showPreview(Preview which, const RgbaImage& picture) = 0;
    // Desktop shell; openDocument throws when the shell refuses the request.
    virtual void openDocument(const std::filesystem::path& file) = 0;
    virtual void showFolder(const std::filesystem::path& folder) = 0;
};

} // namespace vantorix
