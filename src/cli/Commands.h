#pragma once

#include "CliWindow.h"
#include "common/AppState.h"
#include "results/Sieve.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace vantorix::cli {

inline const QString kProgramName = QStringLiteral("vantorix-cli");

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitInputFailed = 1;
inline constexpr int kExitUsage = 2;

// What the command line asked for, every value already read and checked.
struct Request {
    QString picture; // search only
    QString folder;
    int measure = 0;          // the window's algorithm choice: dhash, histogram, colour, name
    QString threshold = "85"; // kept as text: the scan reads it by the whole-number rule
    bool noRecursion = false;
    SieveLimits limits; // empty limits are not tested
    bool json = false;
};

struct Streams {
    QTextStream& out;
    QTextStream& err;
    QTextStream* progress; // null: no progress line
};

int searchCommand(const Request& request, Streams& streams);
int bwCommand(const Request& request, Streams& streams);
int duplicatesCommand(const Request& request, Streams& streams);

// Shared by the commands.

// Writes why and returns false when the folder cannot be listed.
bool checkFolder(const QString& folderText, Streams& streams);

// Runs one core command on a fresh state and prints what it left: the table's rows that
// pass the limits, and `errorsOf(state)` as unreadable paths. A command that throws ends
// with `failure` and exit status 1. Each candidate that fails is named on standard error as
// it happens; the core's diagnostic lines are dropped, they add nothing to that.
int runScan(const Request& request, Streams& streams, const std::function<void(AppState&)>& prepare,
            const std::function<void(AppState&)>& command, const QString& failure,
            const std::function<QStringList(const AppState&)>& errorsOf);

} // namespace vantorix::cli
