#pragma once

#include "common/ResultTable.h"
#include "platform/Platform.h"

#include <QString>

#include <cstdint>
#include <filesystem>

namespace vantorix {

// What a row is made of besides its score and remark.
struct RowSource {
    QString folderText;
    QString fileName;
    std::filesystem::path file;
    int width = 0;
    int height = 0;
    // The file's size and time stamp when the caller has just examined it; else read here.
    const platform::FileFacts* facts = nullptr;
};

// "%Y-%m-%d %H:%M:%S" in local time, the fraction of a second dropped.
QString TimeStampToTime(double secondsSinceEpoch);

// Column e: bytes / 1024 rounded to two places, as number text.
QString sizeText(std::uintmax_t bytes);

// Forms all eight texts first (reading the file's size and time stamp, which may throw),
// then appends the row; a failure adds nothing. A numeric score is written as number text.
void treePrint(ResultTable& tree, double score, const RowSource& source, const QString& remark);
void treePrint(ResultTable& tree, const QString& score, const RowSource& source, const QString& remark);
ResultRow formRow(const QString& score, const RowSource& source, const QString& remark);

// Removes every row.
void delButton(ResultTable& tree);

} // namespace vantorix
