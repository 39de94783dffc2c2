#pragma once

#include <QStringList>
#include <QTextStream>

namespace vantorix::cli {

// Runs the command line `arguments` (program name first); returns the exit status.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace vantorix::cli
