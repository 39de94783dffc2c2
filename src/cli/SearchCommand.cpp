/*
 * Runs the search command. checkSearch validates the request and decodes the sought preview, and a
 * refusal is printed with status 1. Otherwise runScan runs runCheckedSearch and reports ERRORlist
 * as errors.
 */
#include "Commands.h"
#include "commands/Commands.h"

namespace vantorix::cli {

int searchCommand(const Request& request, Streams& streams) {
    RgbaImage soughtPreview;
    if (const auto refusal = checkSearch(request.scan, &soughtPreview))
        return refused(*refusal, request, streams);
    return runScan(
        request, streams, [&soughtPreview](AppState& state) { runCheckedSearch(state, soughtPreview); },
        QStringLiteral("cannot search with the picture '%1'").arg(request.scan.picture),
        [](const AppState& state) { return state.ERRORlist; });
}

} // namespace vantorix::cli
