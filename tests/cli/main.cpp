/*
 * Initialises the image library and a Qt core application before running every registered test,
 * then shuts down the worker pool and image library.
 */
#include "image/Picture.h"
#include "scans/WorkerPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    vantorix::initImageLibrary(argv[0]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    vantorix::WorkerPool::instance().shutdown();
    vantorix::shutdownImageLibrary();
    return status;
}
