#include "Commands.h"
#include "Output.h"
#include "common/Diagnostics.h"
#include "common/Text.h"
#include "platform/Platform.h"

#include <chrono>
#include <exception>

namespace vantorix::cli {

namespace {

// Points the core's diagnostic lines somewhere else for the lifetime of the object.
class DiagnosticRedirect {
  public:
    explicit DiagnosticRedirect(DiagnosticSink sink) { setDiagnosticSink(std::move(sink)); }
    ~DiagnosticRedirect() { setDiagnosticSink({}); }
    DiagnosticRedirect(const DiagnosticRedirect&) = delete;
    DiagnosticRedirect& operator=(const DiagnosticRedirect&) = delete;
};

std::vector<const ResultRow*> rowsWithin(const ResultTable& tree, const SieveLimits& limits,
                                         QTextStream& err) {
    std::vector<const ResultRow*> kept;
    for (int i = 0; i < tree.size(); ++i) {
        const ResultRow& row = tree.row(i);
        try {
            if (rowPasses(row, limits))
                kept.push_back(&row);
        } catch (const ReadError& e) {
            // A row the limits cannot judge is not claimed to be within them.
            err << kProgramName << ": left out, its values do not read: " << platform::toText(row.file)
                << " (" << e.what() << ")\n";
        }
    }
    return kept;
}

} // namespace

int refused(const Refusal& refusal, const Request& request, Streams& streams) {
    streams.err << kProgramName << ": ";
    // The picture and the folder keep the wording of the command line; a refusal it has no
    // words of its own for is given as the window gives it.
    if (isPictureRefusal(refusal.kind) && refusal.kind != RefusalKind::PictureUndecodable)
        streams.err << "cannot open the picture '" << request.scan.picture << "': " << refusal.reason;
    else if (isFolderRefusal(refusal.kind))
        streams.err << "cannot list the folder '" << request.scan.folder << "': " << refusal.reason;
    else
        streams.err << refusal.message;
    streams.err << '\n';
    streams.err.flush();
    return kExitInputFailed;
}

int runScan(const Request& request, Streams& streams, const std::function<void(AppState&)>& command,
            const QString& failure, const std::function<QStringList(const AppState&)>& errorsOf) {
    CliWindow window(streams.progress);
    AppState state(window);
    writeRequest(request.scan, state.values);
    state.values.var4_1 = false; // the limits are applied below, only those given

    DiagnosticRedirect redirect([](const QString&) {});
    state.candidateFailed = [&](const QString& path) {
        window.clearProgress();
        streams.err << "unreadable: " << escapeField(path) << '\n';
        streams.err.flush();
    };

    const auto started = std::chrono::steady_clock::now();
    try {
        command(state);
    } catch (const std::exception& e) {
        window.clearProgress();
        streams.err << kProgramName << ": " << failure << ": " << QString::fromLocal8Bit(e.what()) << '\n';
        return kExitInputFailed;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    window.clearProgress();

    const QStringList errors = errorsOf(state);
    const std::vector<const ResultRow*> rows = rowsWithin(state.tree, request.limits, streams.err);
    if (request.json)
        writeJson(streams.out, rows, errors, elapsed);
    else
        writeLines(streams.out, rows);
    streams.out.flush();
    streams.err.flush();
    return kExitDone;
}

} // namespace vantorix::cli
