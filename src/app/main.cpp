#include "Dialogs.h"
#include "MainWindow.h"
#include "cache/FeatureCache.h"
#include "image/Picture.h"
#include "scans/WorkerPool.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    vantorix::initImageLibrary(argv[0]);
    int status = 1;
    {
        QApplication app(argc, argv);
        vantorix::dialogs::installQtTranslations(app, QLocale::system());
        // The window reads both files back, so they are complete before it is built.
        const vantorix::BuiltinFiles files = vantorix::writeBuiltinFiles();
        // The scans keep what they measured per file; without a usable cache they only run slower.
        vantorix::setActiveCache(vantorix::FeatureCache::open(vantorix::FeatureCache::defaultFolder()));
        vantorix::MainWindow window(QDate::currentDate(), files);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.placeOnScreen(screen->availableGeometry());
        window.show();
        if (!files.problem.isEmpty())
            QTimer::singleShot(0, &window, [&] { window.messageBox(vantorix::kTitleOops, files.problem); });
        status = app.exec();
    }
    vantorix::setActiveCache(nullptr); // written out once the last scan's workers let go of it
    vantorix::WorkerPool::instance().shutdown();
    vantorix::shutdownImageLibrary();
    return status;
}
