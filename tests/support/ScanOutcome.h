#pragma once

#include "common/AppState.h"
#include "common/ResultTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vantorix::test {

// Everything a scan leaves behind that a user or a later command can see.
struct Outcome {
    std::vector<ResultRow> rows;
    QStringList errors;
    QStringList diagnostics;
    QStringList progress;
    QStringList boxes;
};

// One of the seven scans as the window starts it.
struct ScanCase {
    const char* name;
    int choice;
    bool single;
    std::function<void(AppState&)> command;
};
extern const ScanCase kScans[7];

// Runs `scan` with a recording window, every score listed, and gathers its outcome.
Outcome runScan(const ScanCase& scan, const QString& sought, const QString& folder);

// The two outcomes are the same in everything a user sees.
void expectSameOutcome(const Outcome& a, const Outcome& b);

} // namespace vantorix::test
