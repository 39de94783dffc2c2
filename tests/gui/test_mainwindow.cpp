/*
 * A Qt Test suite drives the main window. init routes every message box into m_boxes and cleanup
 * removes that handler and any canned chooser answer, so each slot sees only the boxes and chooser
 * replies it set up itself. The slots check the bytes of the built-in files, the controls' values
 * at start-up, two-way binding between controls and state().values, the input checks before a
 * search, and a full search over a generated folder. Most slots call writeBuiltinFiles first,
 * because the window built after it expects those files in the working directory.
 */
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "image/Picture.h"
#include "platform/Platform.h"
#include "scans/WorkerPool.h"
#include "support/Fixtures.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QtEndian>

using namespace vantorix;
namespace fs = std::filesystem;

class MainWindowTest : public QObject {
    Q_OBJECT

    struct Box {
        QString title, message;
    };
    // Collects, in order, the title and message of every box raised since the current slot began.
    std::vector<Box> m_boxes;

  private Q_SLOTS:
    void init() {
        m_boxes.clear();
        // The lambda captures this, so cleanup must clear the handler before the test object goes
        // away.
        dialogs::setMessageHandler([this](const QString& t, const QString& m) { m_boxes.push_back({t, m}); });
    }
    void cleanup() {
        dialogs::setMessageHandler({});
        // An empty answer here means no canned chooser reply, unlike an empty string, which acts
        // as a cancel.
        dialogs::setChooserAnswer(std::nullopt);
    }

    // Reads fixed header offsets of the PNG and ICO files, so the test needs no image decoder.
    void builtinFilesHaveTheirForms() {
        writeBuiltinFiles();
        QFile png(QStringLiteral("_pic.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        const QByteArray p = png.readAll();
        // This is the eight-byte PNG signature; the IHDR chunk type follows its length field at
        // offset 12.
        QCOMPARE(p.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QCOMPARE(p.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(qFromBigEndian<quint32>(p.constData() + 16), 224u); // width
        QCOMPARE(qFromBigEndian<quint32>(p.constData() + 20), 194u); // height
        QCOMPARE(int(p[24]), 8);                                     // bits per channel
        // In the PNG header, colour type 2 is truecolour RGB without alpha.
        QCOMPARE(int(p[25]), 2);                                     // RGB
        QCOMPARE(int(p[28]), 0);                                     // not interlaced

        QFile ico(QStringLiteral("_icon.ico"));
        QVERIFY(ico.open(QIODevice::ReadOnly));
        const QByteArray i = ico.readAll();
        // In an ICO header, bytes 2 to 3 give the resource type (1 means icon) and bytes 4 to 5
        // the image count.
        QCOMPARE(qFromLittleEndian<quint16>(i.constData() + 2), quint16(1)); // icon
        QCOMPARE(qFromLittleEndian<quint16>(i.constData() + 4), quint16(1)); // one image
        // The first directory entry stores width and height as single bytes.
        QCOMPARE(quint8(i[6]), quint8(32));
        QCOMPARE(quint8(i[7]), quint8(32));
        QCOMPARE(qFromLittleEndian<quint16>(i.constData() + 12), quint16(32)); // bits per pixel

        // Every start replaces what stands there.
        QFile junk(QStringLiteral("_pic.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write("junk");
        junk.close();
        // Rewriting over junk must give back the same bytes, which shows each start overwrites any
        // existing file.
        writeBuiltinFiles();
        QFile again(QStringLiteral("_pic.png"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), p);
    }

    void startUpState() {
        writeBuiltinFiles();
        // A fixed date makes the date entries predictable.
        MainWindow w(QDate(2020, 3, 3));
        QCOMPARE(w.windowTitle(), QStringLiteral("Vantorix v20200507-32位版"));
        QCOMPARE(w.geometry().size(), QSize(1150, 585));
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(test::child<QLabel>(w, "label3")->text(), QStringLiteral("耗时"));
        QCOMPARE(test::child<QLabel>(w, "label4")->text(), QStringLiteral("无任务"));
        QCOMPARE(test::child<QLineEdit>(w, "e3")->text(), QStringLiteral("85"));
        // The threshold entry and the slider start at the same value, 85.
        QCOMPARE(w.findChild<QSlider*>()->value(), 85);
        QCOMPARE(test::child<QLineEdit>(w, "e1")->text(), QString());
        QCOMPARE(test::child<QLineEdit>(w, "e2")->text(), QString());
        QVERIFY(!test::child<QCheckBox>(w, "c01")->isChecked());
        QVERIFY(!test::child<QCheckBox>(w, "c11")->isChecked());
        QCOMPARE(test::child<QComboBox>(w, "numberChosen")->currentText(),
                 QStringLiteral("特征码识图（纹理）"));
        // The measure chooser offers four entries, the same four choices the search tests select
        // by index.
        QCOMPARE(test::child<QComboBox>(w, "numberChosen")->count(), 4);
        auto* tabs = test::child<QTabWidget>(w, "tabControl");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("基础识图"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("更多功能"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("帮助及关于"));
        QCOMPARE(test::child<QLineEdit>(w, "en1")->text(), QStringLiteral("100"));
        QCOMPARE(test::child<QLineEdit>(w, "widthEntry")->text(), QStringLiteral("60"));
        QCOMPARE(test::child<QLineEdit>(w, "heightEntry")->text(), QStringLiteral("40"));
        // The leap day counts as a day.
        QCOMPARE(test::child<QLineEdit>(w, "firstDateEntry")->text(), QStringLiteral("2020-02-25"));
        // The last date is the date given to the constructor and the first is seven days earlier,
        // so across the leap day it lands one day later in February than it would in a common
        // year.
        QCOMPARE(test::child<QLineEdit>(w, "lastDateEntry")->text(), QStringLiteral("2020-03-03"));
        QVERIFY(test::child<QPlainTextEdit>(w, "t")->isReadOnly());

        auto* tree = test::child<QTableView>(w, "tree");
        QCOMPARE(tree->model()->rowCount(), 0);
        const QStringList headings = {"相似度",     "路径", "文件名",   "文件格式",
                                      "文件大小KB", "尺寸", "修改时间", "备注"};
        // The expected widths are in the same column order as the headings above.
        const int widths[] = {50, 340, 80, 60, 75, 70, 140, 50};
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(tree->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
            QCOMPARE(tree->columnWidth(c), widths[c]);
        }
        QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Row numbers are hidden, so only the eight data columns show.
        QCOMPARE(tree->verticalHeader()->isHidden(), true);
        // Both previews show the placeholder at 190 x 165.
        for (const char* name : {"label1", "label2"}) {
            auto* label = test::child<QLabel>(w, name);
            QCOMPARE(label->size(), QSize(250, 165));
            // The placeholder image is smaller than its 250 x 165 label; only its height fills the
            // label.
            QCOMPARE(label->pixmap().size(), QSize(190, 165));
        }
    }

    void boundValuesFollowTheControls() {
        writeBuiltinFiles();
        MainWindow w(QDate::currentDate());
        auto& v = w.state().values;
        // Editing the threshold text updates both the bound value and the slider.
        test::child<QLineEdit>(w, "e3")->setText(QStringLiteral("42"));
        QCOMPARE(v.var3, QStringLiteral("42"));
        QCOMPARE(w.findChild<QSlider*>()->value(), 42);
        // Moving the slider writes back into the same bound text, so the link works both ways.
        w.findChild<QSlider*>()->setValue(90);
        QCOMPARE(v.var3, QStringLiteral("90"));
        test::child<QComboBox>(w, "numberChosen")->setCurrentIndex(2);
        QCOMPARE(v.numberChosen, 2);
        test::child<QCheckBox>(w, "c01")->setChecked(true);
        // The c01 box drives var5, the single-folder flag the search tests also set.
        QVERIFY(v.var5);
        test::child<QCheckBox>(w, "c11")->setChecked(true);
        QVERIFY(v.var4_1);
        test::child<QLineEdit>(w, "en1")->setText(QStringLiteral("5"));
        QCOMPARE(v.var7, QStringLiteral("5"));

        // A cancelled chooser empties its entry.
        test::child<QLineEdit>(w, "e1")->setText(QStringLiteral("x.jpg"));
        // An empty chooser answer acts as a cancel: the entry and its bound value are emptied, not
        // left at "x.jpg".
        dialogs::setChooserAnswer(QString());
        QTest::mouseClick(test::child<QPushButton>(w, "e1_button"), Qt::LeftButton);
        QCOMPARE(v.var1, QString());
        dialogs::setChooserAnswer(QStringLiteral("/some/folder"));
        // A non-empty answer is written into the folder entry and its bound value.
        QTest::mouseClick(test::child<QPushButton>(w, "e2_button"), Qt::LeftButton);
        QCOMPARE(v.var2, QStringLiteral("/some/folder"));
    }

    void inputChecksShowTheirMessages() {
        writeBuiltinFiles();
        MainWindow w(QDate::currentDate());
        auto* tabs = test::child<QTabWidget>(w, "tabControl");
        tabs->setCurrentIndex(1);
        // Starting with both paths empty raises exactly one box.
        QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), std::size_t(1));
        QCOMPARE(m_boxes[0].title, QStringLiteral("啊欧"));
        QCOMPARE(m_boxes[0].message, QStringLiteral("用此功能，【图片】以及【文件夹】的路径请完整填写"));
        // A failed check returns the window to the first tab.
        QCOMPARE(tabs->currentIndex(), 0);

        test::child<QLineEdit>(w, "e1")->setText(QStringLiteral("_icon_missing.png"));
        test::child<QLineEdit>(w, "e2")->setText(QStringLiteral("."));
        QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), std::size_t(2));
        // The missing file's name is named in the message.
        QCOMPARE(m_boxes[1].message, QStringLiteral("【所寻图片】不存在：_icon_missing.png"));
        // The timing label keeps its start-up text, so no search ran.
        QCOMPARE(test::child<QLabel>(w, "label3")->text(), QStringLiteral("耗时"));
    }

    void searchOverAGeneratedFolder() {
        writeBuiltinFiles();
        test::TempDir dir;
        fs::create_directories(dir / "sub");
        // The copy below uses the same seed at half size and lower JPEG quality; other.png uses a
        // different seed, and broken.jpg is text with a picture's extension.
        test::writeImage(test::photoLike(500, 330, 21), dir / "sought.jpg", "jpg");
        test::writeImage(test::photoLike(250, 165, 21), dir / "sub" / "copy.jpg", "jpg", 70);
        test::writeImage(test::photoLike(500, 330, 22), dir / "sub" / "other.png", "png");
        test::writeText(dir / "sub" / "broken.jpg", "text, not a picture");

        MainWindow w(QDate::currentDate());
        w.show();
        test::child<QLineEdit>(w, "e1")->setText(platform::toText(dir / "sought.jpg"));
        test::child<QLineEdit>(w, "e2")->setText(dir.text());
        QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);

        auto* model = test::child<QTableView>(w, "tree")->model();
        // At the default threshold of 85, only the sought picture and its smaller copy are listed.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("100.0"));
        // The name column holds the stem without its extension.
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("sought"));
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("copy"));
        // The size column is written as width*height.
        QCOMPARE(model->index(1, 5).data().toString(), QStringLiteral("250*165"));
        // Column 3, the file format, is centred.
        QCOMPARE(int(model->index(1, 3).data(Qt::TextAlignmentRole).toInt()), int(Qt::AlignCenter));
        // The count is three: the sought picture, the copy and other.png. broken.jpg is not among
        // them.
        QCOMPARE(test::child<QLabel>(w, "label4")->text(), QStringLiteral("已处理3张"));
        const QString status = test::child<QLabel>(w, "label3")->text();
        QVERIFY2(status.startsWith(QStringLiteral("耗时")) && status.endsWith(QStringLiteral("秒")),
                 qPrintable(status));
        // The sought picture, 500 x 330, fits the upper preview at half size.
        QCOMPARE(test::child<QLabel>(w, "label1")->pixmap().size(), QSize(250, 165));
        QCOMPARE(m_boxes.size(), std::size_t(1));
        QCOMPARE(m_boxes[0].title, QStringLiteral("有些后缀名与实际格式不符的无法处理的图片"));
        // The one box names the broken file by its full path, built with the platform's separator.
        QCOMPARE(m_boxes[0].message, platform::joinText(platform::joinText(dir.text(), "sub"), "broken.jpg"));
    }
};

int main(int argc, char** argv) {
    // runWindowTest owns the application setup and runs the slots of this class.
    return test::runWindowTest<MainWindowTest>(argc, argv);
}

#include "test_mainwindow.moc"
