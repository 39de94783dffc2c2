#include "Commands.h"
#include "scans/SpecialScans.h"

namespace vantorix::cli {

namespace {

// These scans keep no error list: their failures reach standard error alone.
int folderScan(const Request& request, Streams& streams, void (*command)(AppState&)) {
    if (!checkFolder(request.folder, streams))
        return kExitInputFailed;
    return runScan(
        request, streams, [](AppState&) {}, command, QStringLiteral("the scan stopped"),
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
