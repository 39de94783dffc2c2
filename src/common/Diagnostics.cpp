/*
 * Sends each diagnostic line to a replaceable sink kept in a function-local static, or to standard
 * output when no sink is set.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace vantorix {

namespace {
DiagnosticSink& sink() {
    static DiagnosticSink s;
    return s;
}
} // namespace

void diag(const QString& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing after each line puts every event out immediately.
    std::fflush(stdout);
}

void setDiagnosticSink(DiagnosticSink s) {
    sink() = std::move(s);
}

} // namespace vantorix
