/*
 * Routes every modal interaction (message boxes, file and folder choosers, desktop shell requests)
 * through one place. Each has a replaceable hook held in a function-local static. A set message
 * hook receives the title and text, and no box is built. A set chooser answer is returned without
 * opening a chooser. A set shell handler receives the request kind and the path instead of the
 * platform layer. The setters replace the statics, so a hook stays in force until it is set to an
 * empty value.
 */
#include "Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>

namespace vantorix::dialogs {

namespace {
// Function-local statics are built on first use, so each hook exists before its first call
// whatever order other files initialise in.
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
// Any engaged optional answers both choosers, even one holding the empty string; only std::nullopt
// lets them open.
std::optional<QString>& chooserAnswer() {
    static std::optional<QString> a;
    return a;
}
ShellHandler& shellHandler() {
    static ShellHandler h;
    return h;
}

// A plain box holds a message this long at most; a longer one goes into a text area.
constexpr int kPlainBoxLines = 12;
constexpr int kPlainBoxLineLength = 160;

// Splits on line feeds only, and measures in UTF-16 code units rather than pixels. For example,
// twelve lines of at most 160 units each fit; thirteen lines, or a single line of 161 units, do
// not.
bool fitsPlainBox(const QString& message) {
    const QStringList lines = message.split(QLatin1Char('\n'));
    if (lines.size() > kPlainBoxLines)
        return false;
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString& l) { return l.size() <= kPlainBoxLineLength; });
}

// Prefers the parent's screen, then the primary screen. With neither available it falls back to a
// fixed 1024×768 area at the origin.
QRect availableFor(QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

// A message that fits gets a standard information box with OK and Cancel. Any other message gets a
// hand-built dialog: a read-only, unwrapped text area above the same two buttons, wired to accept
// and reject. The caller owns the result, and the dialog owns its child widgets through Qt
// parenting.
std::unique_ptr<QDialog> makeMessageBox(QWidget* parent, const QString& title, const QString& message,
                                        const QRect& available) {
    if (fitsPlainBox(message))
        return std::make_unique<QMessageBox>(QMessageBox::Information, title, message,
                                             QMessageBox::Ok | QMessageBox::Cancel, parent);
    auto box = std::make_unique<QDialog>(parent);
    box->setWindowTitle(title);
    auto* layout = new QVBoxLayout(box.get());
    auto* text = new QPlainTextEdit(box.get());
    text->setObjectName(QStringLiteral("messageText"));
    text->setPlainText(message);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box.get());
    buttons->setObjectName(QStringLiteral("messageButtons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
    layout->addWidget(buttons);

    // As large as the text asks, within four fifths of the screen; the text area scrolls.
    const QFontMetrics fm = text->fontMetrics();
    int widest = 0;
    const QStringList lines = message.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The fixed allowance beyond the text is 60 pixels across, and the button row's height plus 80
    // pixels down.
    const QSize chrome(60, buttons->sizeHint().height() + 80);
    // For example, a widest line of 900 px, 40 lines at 16 px spacing and a 30 px button row give
    // wanted 960×750. On a 1920×1040 free area the limit is 1536×832, so 960×750 is kept.
    const QSize wanted(std::max(480, widest + chrome.width()),
                       int(lines.size()) * fm.lineSpacing() + chrome.height());
    const QSize limit(available.width() * 4 / 5, available.height() * 4 / 5);
    box->setMaximumSize(available.size());
    // The minimum size hint is capped by the same limit, so even a layout that asks for more never
    // pushes the box past four fifths of the area. The maximum size still lets the user drag it up
    // to the whole free area.
    box->resize(wanted.boundedTo(limit).expandedTo(box->minimumSizeHint().boundedTo(limit)));
    // Centres the box on the free area, not on the parent.
    box->move(available.center() - box->rect().center());
    return box;
}

void messageBox(QWidget* parent, const QString& title, const QString& message) {
    // While a hook is set, it takes the message and nothing is shown.
    if (handler()) {
        handler()(title, message);
        return;
    }
    const std::unique_ptr<QDialog> box = makeMessageBox(parent, title, message, availableFor(parent));
    // The OK/Cancel result is discarded; exec only blocks until the box closes.
    box->exec();
}

// A blank or whitespace-only entry gives no start folder. A missing path is walked upward: with
// /data/a existing and /data/a/b/c.png missing, absolutePath gives /data/a/b, which is not a
// folder, so the walk steps up to /data/a and returns it.
QString chooserStart(const QString& entered) {
    if (entered.trimmed().isEmpty())
        return QString();
    QFileInfo info(entered);
    if (info.exists())
        return info.absoluteFilePath();
    // The nearest folder of the path that exists.
    QString folder = info.absolutePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        // At the root, absolutePath returns the same string, so this ends the walk instead of
        // looping for ever.
        if (up == folder)
            return QString();
        folder = up;
    }
    return folder;
}

QString chooseFile(QWidget* parent, const QString& entered) {
    // The hook answer bypasses the dialog entirely, including chooserStart.
    if (chooserAnswer())
        return *chooserAnswer();
    return QFileDialog::getOpenFileName(parent, QString(), chooserStart(entered));
}

QString chooseFolder(QWidget* parent, const QString& entered) {
    if (chooserAnswer())
        return *chooserAnswer();
    return QFileDialog::getExistingDirectory(parent, QString(), chooserStart(entered));
}

void openDocument(const std::filesystem::path& file, platform::LateRefusal late) {
    // The hook receives only the request and the path; `late` is never called while a handler is
    // set.
    if (shellHandler())
        shellHandler()(ShellRequest::OpenDocument, file);
    else
        platform::openDocument(file, std::move(late));
}

void showFolder(const std::filesystem::path& folder, platform::LateRefusal late) {
    if (shellHandler())
        shellHandler()(ShellRequest::ShowFolder, folder);
    else
        platform::showFolder(folder, std::move(late));
}

// For a Chinese locale it first tries the qtbase file chosen for that locale. Every locale then
// falls back to the simplified Chinese qtbase file. The translator is parented to app, so on
// success the application owns it; on failure it is deleted here.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    const bool loaded = (locale.language() == QLocale::Chinese &&
                         translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) ||
                        translator->load(QStringLiteral("qtbase_zh_CN"), folder);
    if (!loaded) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

// Passing an empty function here, or std::nullopt to setChooserAnswer, turns the hook off again.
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
