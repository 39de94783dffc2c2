#include "Dialogs.h"

#include "platform/Platform.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vantorix::dialogs {

namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
std::optional<QString>& chooserAnswer() {
    static std::optional<QString> a;
    return a;
}
ShellHandler& shellHandler() {
    static ShellHandler h;
    return h;
}
} // namespace

void messageBox(QWidget* parent, const QString& title, const QString& message) {
    if (handler()) {
        handler()(title, message);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.exec();
}

QString chooseFile(QWidget* parent) {
    if (chooserAnswer())
        return *chooserAnswer();
    return QFileDialog::getOpenFileName(parent);
}

QString chooseFolder(QWidget* parent) {
    if (chooserAnswer())
        return *chooserAnswer();
    return QFileDialog::getExistingDirectory(parent);
}

void openDocument(const std::filesystem::path& file) {
    if (shellHandler())
        shellHandler()(ShellRequest::OpenDocument, file);
    else
        platform::openDocument(file);
}

void showFolder(const std::filesystem::path& folder) {
    if (shellHandler())
        shellHandler()(ShellRequest::ShowFolder, folder);
    else
        platform::showFolder(folder);
}

void setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void setChooserAnswer(std::optional<QString> answer) {
    chooserAnswer() = std::move(answer);
}

void setShellHandler(ShellHandler h) {
    shellHandler() = std::move(h);
}

} // namespace vantorix::dialogs
