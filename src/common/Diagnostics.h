#pragma once

#include <QString>

#include <functional>

namespace vantorix {

// The diagnostic output: one line per event on standard output, nothing else on it.
void diag(const QString& line);

// Tests and the command-line program redirect the lines; an empty sink restores stdout.
using DiagnosticSink = std::function<void(const QString&)>;
void setDiagnosticSink(DiagnosticSink sink);

} // namespace vantorix
