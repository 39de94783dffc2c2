/*
 * Starts the image library and Qt, then runs the command line on standard output and error.
 * Afterwards it flushes both streams and stops the worker pool before the image library.
 */
#include "Cli.h"
#include "image/Picture.h"
#include "scans/WorkerPool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    vantorix::initImageLibrary(argv[0]);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = vantorix::cli::run(app.arguments(), out, err);
    out.flush();
    err.flush();
    vantorix::WorkerPool::instance().shutdown();
    vantorix::shutdownImageLibrary();
    return status;
}
