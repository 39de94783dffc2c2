#include "MainWindow.h"
#include "image/Picture.h"
#include "scans/WorkerPool.h"

#include <QApplication>
#include <QDate>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    vantorix::initImageLibrary(argv[0]);
    int status = 1;
    {
        QApplication app(argc, argv);
        try {
            // The window reads both files back, so they are complete before it is built.
            vantorix::writeBuiltinFiles();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Vantorix cannot start: %s\n", e.what());
            return 1;
        }
        vantorix::MainWindow window(QDate::currentDate());
        window.show();
        status = app.exec();
    }
    vantorix::WorkerPool::instance().shutdown();
    vantorix::shutdownImageLibrary();
    return status;
}
