#pragma once

// Shared by the window tests.
#include "image/Picture.h"
#include "scans/WorkerPool.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace vantorix::test {

// The child of `w` with the object name `name`; a test without it cannot go on.
template <class T> T* child(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The main function of a window test: the image library, an application, a scratch working
// folder for the files the program writes at start, and the workers stopped before exit.
template <class Test> int runWindowTest(int argc, char** argv) {
    const TempDir cacheHome; // never the user's own feature cache
    qputenv("XDG_CACHE_HOME", cacheHome.text().toLocal8Bit());
    initImageLibrary(argv[0]);
    int status = 0;
    {
        QApplication app(argc, argv);
        TempDir work;
        QDir::setCurrent(work.text());
        Test test;
        status = QTest::qExec(&test, argc, argv);
        QDir::setCurrent(QDir::tempPath());
    }
    WorkerPool::instance().shutdown();
    shutdownImageLibrary();
    return status;
}

} // namespace vantorix::test
