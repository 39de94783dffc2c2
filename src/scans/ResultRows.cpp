/*
 * Turns one scanned file into the eight text columns of a result row, and appends rows to or
 * clears a ResultTable.
 */
#include "ResultRows.h"

#include "Candidates.h"
#include "common/Text.h"
#include "platform/Platform.h"

namespace vantorix {

QString TimeStampToTime(double secondsSinceEpoch) {
    return platform::localTimeText(secondsSinceEpoch);
}

QString sizeText(std::uintmax_t bytes) {
    // Kilobytes rounded half to even at two places: 1000 bytes gives 0.9765625, written as 0.98.
    return numberText(roundHalfEven(double(bytes) / 1024.0, 2));
}

ResultRow formRow(const QString& score, const RowSource& source, const QString& remark) {
    ResultRow row;
    row.texts[0] = score;
    row.texts[1] = source.folderText;
    row.texts[2] = stemOf(source.fileName);
    row.texts[3] = extensionOf(source.fileName);
    // The caller's facts spare a second look at the file; without them file_size reads it now and
    // throws when it cannot, before any row is appended.
    row.texts[4] = sizeText(source.facts ? std::uintmax_t(source.facts->identity.size)
                                         : std::filesystem::file_size(source.file));
    // Pixel size as width*height, for instance 640*480.
    row.texts[5] = QString::number(source.width) + QLatin1Char('*') + QString::number(source.height);
    row.texts[6] =
        TimeStampToTime(source.facts ? source.facts->timeStamp : platform::fileTimeStamp(source.file));
    row.texts[7] = remark;
    row.file = source.file;
    return row;
}

void treePrint(ResultTable& tree, double score, const RowSource& source, const QString& remark) {
    tree.append(formRow(numberText(score), source, remark));
}

void treePrint(ResultTable& tree, const QString& score, const RowSource& source, const QString& remark) {
    tree.append(formRow(score, source, remark));
}

void delButton(ResultTable& tree) {
    tree.clear();
}

} // namespace vantorix
