#include "Commands.h"
#include "image/Picture.h"
#include "platform/Platform.h"
#include "scans/Search.h"

namespace vantorix::cli {

int searchCommand(const Request& request, Streams& streams) {
    try {
        Picture::open(platform::toPath(request.picture));
    } catch (const std::exception& e) {
        streams.err << kProgramName << ": cannot open the picture '" << request.picture
                    << "': " << QString::fromLocal8Bit(e.what()) << '\n';
        return kExitInputFailed;
    }
    if (!checkFolder(request.folder, streams))
        return kExitInputFailed;
    return runScan(
        request, streams,
        [&request](AppState& state) {
            state.values.var1 = request.picture;
            state.values.var3 = request.threshold;
            state.values.numberChosen = request.measure;
            state.values.var5 = request.noRecursion;
        },
        start, QStringLiteral("cannot search with the picture '%1'").arg(request.picture),
        [](const AppState& state) { return state.ERRORlist; });
}

} // namespace vantorix::cli
