#pragma once

#include "common/ResultTable.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace vantorix::cli {

// A text made safe for one tab-separated field: tab, newline, carriage return and
// backslash are written as \t, \n, \r and \\, so every row stays one line.
QString escapeField(const QString& text);

// One line per row: the eight texts, escaped, separated by tabs.
void writeLines(QTextStream& out, const std::vector<const ResultRow*>& rows);

// One compact JSON object on one line: rows (every field the table's text), the paths
// that could not be read, and the seconds the scan took.
void writeJson(QTextStream& out, const std::vector<const ResultRow*>& rows, const QStringList& errors,
               double elapsedSeconds);

// The JSON names of columns a to h.
const std::array<QString, kColumnCount>& jsonFieldNames();

} // namespace vantorix::cli
