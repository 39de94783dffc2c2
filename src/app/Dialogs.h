#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace vantorix {

// Every modal dialog of the program goes through here, so tests can answer them.
namespace dialogs {

// The OK/Cancel message box; returns when the user closed it (the answer is not used).
void messageBox(QWidget* parent, const QString& title, const QString& message);
// The file and folder choosers; the empty text when cancelled.
QString chooseFile(QWidget* parent);
QString chooseFolder(QWidget* parent);

// The desktop shell: open a document with its registered application, show a folder in
// the file manager. Neither waits; openDocument throws when the request is refused.
void openDocument(const std::filesystem::path& file);
void showFolder(const std::filesystem::path& folder);

// Test hooks: while set, no dialog is shown and nothing reaches the desktop.
using MessageHandler = std::function<void(const QString& title, const QString& message)>;
void setMessageHandler(MessageHandler handler);
void setChooserAnswer(std::optional<QString> answer);
enum class ShellRequest { OpenDocument, ShowFolder };
using ShellHandler = std::function<void(ShellRequest request, const std::filesystem::path& path)>;
void setShellHandler(ShellHandler handler);

} // namespace dialogs
} // namespace vantorix
