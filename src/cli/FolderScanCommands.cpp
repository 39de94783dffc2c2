#include "Commands.h"
#include "scans/SpecialScans.h"

namespace vantorix::cli {

namespace {

// These scans keep no error list: a failed picture reaches only the diagnostic line,
// which goes to standard error as it is.
int folderScan(const Request& request, Streams& streams, void (*command)(AppState&)) {
    if (!checkFolder(request.folder, streams))
        return kExitInputFailed;
    return runScan(
        request, streams, [](AppState&) {}, command, QStringLiteral("the scan stopped"), true,
        [](const AppState&) { return QStringList(); });
}

} // namespace

int bwCommand(const Request& request, Streams& streams) {
    return folderScan(request, streams, SearchBW);
}

int duplicatesCommand(const Request& request, Streams& streams) {
    return folderScan(request, streams, SearchRepeat);
}

} // namespace vantorix::cli
