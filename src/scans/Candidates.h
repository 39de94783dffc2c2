#pragma once

#include <QString>
#include <QStringList>

namespace vantorix {

// The extensions a candidate may have, letter case included.
const QStringList& Const_Image_Format();

// The extension runs from the last "." to the end, provided some character other than
// "." stands before that dot; otherwise there is none. Applied to bare file names only.
QString extensionOf(const QString& fileName);
QString stemOf(const QString& fileName);
bool isCandidate(const QString& fileName);

// The last component of a path typed by the user, after its last "/" or backslash.
QString baseNameOf(const QString& pathText);

} // namespace vantorix
