#include "image/Picture.h"
#include "scans/WorkerPool.h"
#include "support/Fixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The user's own feature cache stays untouched: the command-line program run in-process,
    // and every program the tests start, finds its cache here.
    const vantorix::test::TempDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.text().toLocal8Bit());
    vantorix::initImageLibrary(argv[0]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    vantorix::WorkerPool::instance().shutdown();
    vantorix::shutdownImageLibrary();
    return status;
}
