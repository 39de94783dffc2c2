#pragma once

#include <QString>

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

// Test hooks: while set, no dialog is shown.
using MessageHandler = std::function<void(const QString& title, const QString& message)>;
void setMessageHandler(MessageHandler handler);
void setChooserAnswer(std::optional<QString> answer);

} // namespace dialogs
} // namespace vantorix
