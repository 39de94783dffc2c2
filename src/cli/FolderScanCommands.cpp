/*
 * Runs the bw and duplicates commands. Each checks its folder with checkFolderScan and prints any
 * refusal with status 1. Otherwise it hands the core scan body to runScan inside
 * runCheckedFolderScan. Their error list is always empty, so the JSON "errors" is [].
 */
#include "Commands.h"
#include "commands/Commands.h"
#include "scans/SpecialScans.h"

namespace vantorix::cli {

namespace {

// These scans keep no error list: their failures reach standard error alone.
int folderScan(const Request& request, Streams& streams, void (*body)(AppState&)) {
    if (const auto refusal = checkFolderScan(FolderScanRequest{request.scan.folder}))
        return refused(*refusal, request, streams);
    return runScan(
        request, streams, [body](AppState& state) { runCheckedFolderScan(state, body); },
        QStringLiteral("the scan stopped"), [](const AppState&) { return QStringList(); });
}

} // namespace

int bwCommand(const Request& request, Streams& streams) {
    return folderScan(request, streams, _S_BW);
}

int duplicatesCommand(const Request& request, Streams& streams) {
    return folderScan(request, streams, _S_Repeat);
}

} // namespace vantorix::cli
