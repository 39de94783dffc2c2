#pragma once

#include "CliWindow.h"
#include "commands/Requests.h"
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

// What the command line asked for, every value already read and checked for form. The
// scan's own checks (checkSearch, checkFolderScan) come later, on `scan`.
struct Request {
    SearchRequest scan; // bw and duplicates use its folder alone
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

// Writes a refusal of the scan's checks as the command line words it; returns the exit status.
int refused(const Refusal& refusal, const Request& request, Streams& streams);

// Runs one core command on a fresh state whose bound values hold the request, and prints
// what it left: the table's rows that pass the limits, and `errorsOf(state)` as unreadable
// paths. A command that throws ends with `failure` and exit status 1. Each candidate that
// fails is named on standard error as it happens; the core's diagnostic lines are dropped,
// they add nothing to that.
int runScan(const Request& request, Streams& streams, const std::function<void(AppState&)>& command,
            const QString& failure, const std::function<QStringList(const AppState&)>& errorsOf);

} // namespace vantorix::cli
