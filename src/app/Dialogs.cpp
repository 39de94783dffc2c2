#include "Dialogs.h"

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

void setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void setChooserAnswer(std::optional<QString> answer) {
    chooserAnswer() = std::move(answer);
}

} // namespace vantorix::dialogs
