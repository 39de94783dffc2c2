#include "MainWindow.h"
#include "cache/FeatureCache.h"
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
        // The scans keep what they measured per file; without a usable cache they only run slower.
        vantorix::setActiveCache(vantorix::FeatureCache::open(vantorix::FeatureCache::defaultFolder()));
        vantorix::MainWindow window(QDate::currentDate());
        window.show();
        status = app.exec();
    }
    vantorix::setActiveCache(nullptr); // written out once the last scan's workers let go of it
    vantorix::WorkerPool::instance().shutdown();
    vantorix::shutdownImageLibrary();
    return status;
}
