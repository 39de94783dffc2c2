/*
 * Previews, opens and shows the folder of the rows selected in the result table, and builds the
 * paths and refusal messages these commands share. rowFile and rowFolder turn a row into a path,
 * and the open and folder handlers pass that path through forDesktop before calling the window.
 * Each handler reads state.selectedRows() once and works through the rows in that order. A failed
 * preview or file open shows one box and stops the loop, while a refused folder shows its box and
 * the loop goes on.
 */
#include "RowActions.h"

#include "common/Diagnostics.h"
#include "image/Picture.h"
#include "platform/Platform.h"

namespace vantorix {

namespace {

// A relative path (a search folder typed as "-x" or "--help") would reach the opener as an
// option; handed over absolute, it is always taken as a path.
std::filesystem::path forDesktop(const std::filesystem::path& path) {
    if (path.is_absolute())
        return path;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // If the working folder cannot be read, the path still gets a leading "./", so "-x" becomes
    // "./-x" and cannot be read as an option.
    return ec ? std::filesystem::path(".") / path : absolute;
}

} // namespace

void showPic1(AppState& state) {
    // The text of var1 is read at each call, so the preview follows whatever the control holds
    // now.
    const Picture p = Picture::open(platform::toPath(state.values.var1));
    state.window.showPreview(Preview::Upper, resize(p, 250, 165));
}

void showPic2(AppState& state, const std::filesystem::path& path) {
    const Picture p = Picture::open(path);
    state.window.showPreview(Preview::Lower, resize(p, 250, 165));
}

std::filesystem::path rowFile(const ResultRow& row) {
    if (!row.file.empty())
        return row.file;
    // Plain text join: a folder text that already ends in a separator gets a second one.
    return platform::toPath(row.folder() + platform::pathSeparator() + row.stem() + row.extension());
}

std::filesystem::path rowFolder(const ResultRow& row) {
    if (!row.file.empty())
        return row.file.parent_path();
    // Without a recorded file, the folder column text is used as it stands.
    return platform::toPath(row.folder());
}

QString desktopRefusalText(const std::filesystem::path& path, bool folder, platform::DesktopRefusal refusal) {
    QString why;
    switch (refusal) {
    case platform::DesktopRefusal::NoOpener:
        why = QStringLiteral("系统里找不到用来打开文件的程序（xdg-open）");
        break;
    case platform::DesktopRefusal::NoApplication:
        why = folder ? QStringLiteral("没有能打开文件夹的文件管理器")
                     : QStringLiteral("没有能打开这类文件的应用程序");
        break;
    case platform::DesktopRefusal::Missing:
        why = folder ? QStringLiteral("文件夹已不存在") : QStringLiteral("文件已不存在");
        break;
    case platform::DesktopRefusal::Failed:
        why = QStringLiteral("系统没有打开它");
        break;
    }
    // The path fills %1 and the reason chosen above fills %2, in the file or folder form picked by
    // `folder`.
    return (folder ? QStringLiteral("无法打开文件夹“%1”：%2。") : QStringLiteral("无法打开文件“%1”：%2。"))
        .arg(platform::toText(path), why);
}

void treeviewClick(AppState& state) {
    diag(QStringLiteral("单击"));
    for (const int r : state.selectedRows()) {
        const std::filesystem::path file = rowFile(state.tree.row(r));
        try {
            showPic2(state, file);
        } catch (const std::exception&) {
            state.window.messageBox(kTitleOops,
                                    QStringLiteral("无法预览图片“%1”：文件不存在、不是图片或已损坏。")
                                        .arg(platform::toText(file)));
            return;
        }
    }
}

void treeviewClick1(AppState& state) {
    diag(QStringLiteral("双击"));
    for (const int r : state.selectedRows()) {
        const std::filesystem::path file = forDesktop(rowFile(state.tree.row(r)));
        try {
            state.window.openDocument(file);
        } catch (const platform::DesktopError& e) {
            state.window.messageBox(kTitleOops, desktopRefusalText(file, false, e.refusal));
            // A refused file ends the command, so later selected rows are not opened.
            return;
        }
    }
}

void treeviewClick2(AppState& state) {
    diag(QStringLiteral("右击"));
    for (const int r : state.selectedRows()) {
        const std::filesystem::path folder = forDesktop(rowFolder(state.tree.row(r)));
        try {
            state.window.showFolder(folder);
        } catch (const platform::DesktopError& e) {
            // There is no return here, so each remaining folder is still tried.
            state.window.messageBox(kTitleOops, desktopRefusalText(folder, true, e.refusal));
        }
    }
}

} // namespace vantorix
