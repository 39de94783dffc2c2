#pragma once

#include "common/AppState.h"

#include <QDate>

#include <optional>

namespace vantorix {

// The result filter: keeps the rows within the size, dimension and date limits. Each
// limit is read afresh for every row that reaches its test; an unreadable limit or row
// value ends the command with the table untouched.
void sieve(AppState& state);

// The limits of the row test; a limit left empty is not tested.
struct SieveLimits {
    std::optional<double> minSizeKb;
    std::optional<long long> minWidth;
    std::optional<long long> minHeight;
    std::optional<QDate> firstDate;
    std::optional<QDate> lastDate;
};

// The five tests in order (size, width, height, first date, last date), each bound
// included, stopping at the first that fails. A row value is read only when its test
// runs; an unreadable one throws ReadError.
bool rowPasses(const ResultRow& row, const SieveLimits& limits);

// A row's values as the filter reads them; each throws ReadError when unreadable.
double rowSizeKb(const ResultRow& row);    // column e
long long rowWidth(const ResultRow& row);  // column f before its "*"
long long rowHeight(const ResultRow& row); // column f after its "*"
QDate rowDate(const ResultRow& row);       // column g up to its first blank

} // namespace vantorix
