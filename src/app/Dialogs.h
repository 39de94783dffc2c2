#pragma once

#include "platform/Platform.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QCoreApplication;
class QDialog;
class QLocale;
class QRect;
class QWidget;

namespace vantorix {

// Every modal dialog of the program goes through here, so tests can answer them.
namespace dialogs {

// The OK/Cancel message box; returns when the user closed it (the answer is not used).
void messageBox(QWidget* parent, const QString& title, const QString& message);
// The box itself, made to fit within `available` (the free area of the screen): a message
// too long for a plain box is shown in a scrolling text area, the buttons below it.
std::unique_ptr<QDialog> makeMessageBox(QWidget* parent, const QString& title, const QString& message,
                                        const QRect& available);

// The file and folder choosers, opened where the path entered so far points; the empty
// text when cancelled.
QString chooseFile(QWidget* parent, const QString& entered);
QString chooseFolder(QWidget* parent, const QString& entered);
// Where a chooser opens for the path entered: the file itself when it exists (the file
// chooser selects it), else the nearest folder of the path that exists; empty for none.
QString chooserStart(const QString& entered);

// The desktop shell: open a document with its registered application, show a folder in
// the file manager. Neither waits; both throw platform::DesktopError when the request is
// refused at once, and call `late` (on another thread) when it is refused soon after.
void openDocument(const std::filesystem::path& file, platform::LateRefusal late = {});
void showFolder(const std::filesystem::path& folder, platform::LateRefusal late = {});

// Loads Qt's own translations for the standard buttons and the choosers: the locale's
// when Qt has them in Chinese, else simplified Chinese, the language of the window.
// False when none could be loaded.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale);

// Test hooks: while set, no dialog is shown and nothing reaches the desktop.
using MessageHandler = std::function<void(const QString& title, const QString& message)>;
void setMessageHandler(MessageHandler handler);
void setChooserAnswer(std::optional<QString> answer);
enum class ShellRequest { OpenDocument, ShowFolder };
using ShellHandler = std::function<void(ShellRequest request, const std::filesystem::path& path)>;
void setShellHandler(ShellHandler handler);

} // namespace dialogs
} // namespace vantorix
