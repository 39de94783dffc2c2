/*
 * Classifies bare file names by extension. extensionStart finds where an extension begins,
 * extensionOf and stemOf split a name at that point, and isCandidate checks the extension against
 * the fixed list.
 */
#include "Candidates.h"

namespace vantorix {

const QStringList& Const_Image_Format() {
    static const QStringList formats = {".jpg", ".jpeg", ".png", ".JPG", ".JPEG", ".PNG"};
    return formats;
}

namespace {
qsizetype extensionStart(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1, and a dot at index 0 (".png") leaves no extension.
    if (dot <= 0)
        return -1;
    // A name made only of dots before the last one, such as "..png", has no extension.
    for (qsizetype i = 0; i < dot; ++i)
        if (name[i] != QLatin1Char('.'))
            return dot;
    return -1;
}
} // namespace

QString extensionOf(const QString& fileName) {
    const qsizetype at = extensionStart(fileName);
    return at < 0 ? QString() : fileName.mid(at);
}

QString stemOf(const QString& fileName) {
    const qsizetype at = extensionStart(fileName);
    return at < 0 ? fileName : fileName.left(at);
}

bool isCandidate(const QString& fileName) {
    const QString ext = extensionOf(fileName);
    // The match is exact, so ".Jpg" is rejected.
    return !ext.isEmpty() && Const_Image_Format().contains(ext);
}

QString baseNameOf(const QString& pathText) {
    const qsizetype slash =
        std::max(pathText.lastIndexOf(QLatin1Char('/')), pathText.lastIndexOf(QLatin1Char('\\')));
    // With no separator, slash is -1 and the whole text is returned.
    return pathText.mid(slash + 1);
}

} // namespace vantorix
