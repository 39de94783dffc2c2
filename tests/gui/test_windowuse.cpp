// The window as a person uses it: stopping a scan, the boxes that name what went wrong,
// a message box that fits the screen, and a window that fits a small screen.
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "platform/Platform.h"
#include "support/Fixtures.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <functional>

using namespace vantorix;
namespace fs = std::filesystem;

// Qt Test runs each private slot as one test, calling init before it and cleanup after it. Every
// test therefore starts with an empty m_boxes and a message handler pointing at it. Each window is
// built inside a test function and destroyed at its end.
class WindowUseTest : public QObject {
    Q_OBJECT

    struct Box {
        // The title and message one box would have shown, as handed to the message handler.
        QString title, message;
    };
    // Boxes in the order they were raised. Tests that expect one box check for a size of exactly
    // 1, so a repeated or follow-up box fails them.
    std::vector<Box> m_boxes;

    // Selecting all first makes the typed keys replace the entry's text rather than add to it.
    // keyClicks delivers real key events, so the entry handles them as it would a user's typing.
    static void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // A folder of `count` small pictures and a sought picture beside it.
    static void makeFolder(const test::TempDir& dir, int count) {
        // The picture with index i is made from seed i. p0.png therefore has exactly the pixels of
        // sought.png (seed 0, same 64 by 48 size), while the others differ.
        fs::create_directories(dir / "pictures");
        for (int i = 0; i < count; ++i)
            test::writeImage(test::photoLike(64, 48, i),
                             dir / "pictures" / ("p" + std::to_string(i) + ".png"), "png");
        test::writeImage(test::photoLike(64, 48, 0), dir / "sought.png", "png");
    }

    // Presses start with every score listed, and stops the scan once `stopAt` candidates
    // are counted by calling `stop`; returns the progress text at that moment.
    static void runAndStop(MainWindow& w, const test::TempDir& dir, const QString& stopAt,
                           const std::function<void()>& stop, QString& buttonWhileRunning,
                           bool& othersDisabled) {
        // Set directly rather than typed, since only the values matter. The same window is reused
        // across runs, so each run overwrites the values of the previous one.
        test::child<QLineEdit>(w, "e1")->setText(platform::toText(dir / "sought.png"));
        test::child<QLineEdit>(w, "e2")->setText(platform::toText(dir / "pictures"));
        test::child<QLineEdit>(w, "e3")->setText(QStringLiteral("0"));
        auto* label4 = test::child<QLabel>(w, "label4");
        w.setProgressText(QString()); // the count of an earlier run must not trigger the stop
        auto* button = test::child<QPushButton>(w, "button_img");
        // A zero-interval timer fires whenever the event loop has nothing else queued. It can only
        // fire during the click because the scan keeps events flowing while it runs, which is also
        // what lets the stop click or key get through.
        QTimer watcher;
        bool stopped = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // Events are processed a few milliseconds apart, so the count may pass the mark unseen.
            const QString text = label4->text();
            // The progress text is the prefix, a number and one trailing character, so
            // mid(3).chopped(1) leaves the number. With stopAt "已处理5张" the mark is 5; a label
            // reading "已处理7张" gives 7, which passes.
            if (stopped || !text.startsWith(QStringLiteral("已处理")) ||
                text.mid(3).chopped(1).toInt() < stopAt.mid(3).chopped(1).toInt())
                return;
            // Set before stop() so that timeouts processed while stop() itself handles events
            // neither stop the scan twice nor overwrite the captured state.
            stopped = true;
            // Read before stop() so they describe the window mid-scan; afterwards the start button
            // and the other two buttons return to their idle state.
            buttonWhileRunning = button->text();
            othersDisabled = !test::child<QPushButton>(w, "bwButton")->isEnabled() &&
                             !test::child<QPushButton>(w, "repeatButton")->isEnabled();
            stop();
        });
        // Started before the click because the click does not return until the scan has ended,
        // whether stopped or not.
        watcher.start(0);
        QTest::mouseClick(button, Qt::LeftButton);
        // Stopped once the click returns, so the timer, whose lambda refers to this call's locals,
        // never fires after they are gone.
        watcher.stop();
    }

  private Q_SLOTS:
    // Each box the code under test raises is recorded in m_boxes instead of being shown, so no
    // modal dialog waits for input.
    void init() {
        m_boxes.clear();
        dialogs::setMessageHandler([this](const QString& t, const QString& m) { m_boxes.push_back({t, m}); });
        writeBuiltinFiles();
    }
    // Both handlers are reset to empty, so nothing raised after this test reaches a lambda that
    // captured this object.
    void cleanup() {
        dialogs::setMessageHandler({});
        dialogs::setShellHandler({});
    }

    // One window runs three scans. The first is stopped by pressing the start button again, the
    // second by Esc in the picture entry, and the third is left to finish. Each run therefore also
    // checks that the one before it left the window ready.
    void stopByTheButtonAndByEsc() {
        test::TempDir dir;
        // Forty pictures leave room above the stop mark of 5, so a run that ignored the stop would
        // show 40 rows and fail the upper bound.
        const int count = 40;
        makeFolder(dir, count);
        MainWindow w(QDate::currentDate());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* button = test::child<QPushButton>(w, "button_img");
        auto* tree = test::child<QTableView>(w, "tree");

        const std::function<void()> byButton = [&] { QTest::mouseClick(button, Qt::LeftButton); };
        const std::function<void()> byEsc = [&] {
            QTest::keyClick(test::child<QLineEdit>(w, "e1"), Qt::Key_Escape);
        };
        // Each pair holds a name for failure messages and the action that stops the scan.
        for (const auto& [how, stop] : {std::pair{"button", byButton}, std::pair{"Esc", byEsc}}) {
            QString buttonWhileRunning;
            bool othersDisabled = false;
            runAndStop(w, dir, QStringLiteral("已处理5张"), stop, buttonWhileRunning, othersDisabled);
            QCOMPARE(buttonWhileRunning, QStringLiteral("停止"));
            QVERIFY2(othersDisabled, how);
            // The rows so far stay, once each: no second scan ran inside the first.
            const int rows = tree->model()->rowCount();
            // At least 5 because the watcher stops only once 5 are counted; fewer than 40 because
            // the scan stopped early.
            QVERIFY2(rows >= 5 && rows < count, qPrintable(QStringLiteral("%1: %2 rows").arg(how).arg(rows)));
            // The progress text must agree with the table exactly, so 7 rows must read "已处理7张".
            QCOMPARE(test::child<QLabel>(w, "label4")->text(), QStringLiteral("已处理%1张").arg(rows));
            const QString status = test::child<QLabel>(w, "label3")->text();
            QVERIFY2(status.startsWith(QStringLiteral("已停止，耗时")) &&
                         status.endsWith(QStringLiteral("秒")),
                     qPrintable(status));
            // Once stopped, the button's label returns to the start text and the other two buttons
            // are usable again; a user's stop raises no box.
            QCOMPARE(button->text(), QStringLiteral("开始搜图"));
            QVERIFY(test::child<QPushButton>(w, "bwButton")->isEnabled());
            QVERIFY(test::child<QPushButton>(w, "repeatButton")->isEnabled());
            QVERIFY(m_boxes.empty());
        }

        // A scan left to run ends as before.
        QTest::mouseClick(button, Qt::LeftButton);
        // The full run lists every picture exactly once, so the earlier stopped runs left no rows
        // behind.
        QCOMPARE(tree->model()->rowCount(), count);
        // A finished run reports only the time, without the stopped prefix checked above.
        QVERIFY(test::child<QLabel>(w, "label3")->text().startsWith(QStringLiteral("耗时")));
    }

    // Two hundred path lines are far taller than any of the three screens, so makeMessageBox must
    // build its scrolling form: a text area named messageText and a button box named
    // messageButtons, sized to fit the given screen.
    void theUnreadableFilesBoxFitsTheScreen() {
        QStringList paths;
        for (int i = 0; i < 200; ++i)
            paths << QStringLiteral("/home/user/照片/2024/broken-%1.jpg").arg(i);
        const QString title = QStringLiteral("有些后缀名与实际格式不符的无法处理的图片");
        for (const QRect& screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1000), QRect(0, 0, 800, 600)}) {
            const auto box = dialogs::makeMessageBox(nullptr, title, paths.join(QLatin1Char('\n')), screen);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            QCOMPARE(box->windowTitle(), title);
            // The frame height includes the title bar, so the whole box must fit, not only its
            // client area.
            QVERIFY2(box->frameGeometry().height() <= screen.height(),
                     qPrintable(QString::number(box->height())));
            QVERIFY(screen.contains(box->geometry()));
            auto* text = test::child<QPlainTextEdit>(*box, "messageText");
            QCOMPARE(text->toPlainText(), paths.join(QLatin1Char('\n')));
            // A scroll range above zero shows the text is taller than its visible area, so the box
            // fits by scrolling rather than by dropping lines.
            QVERIFY(text->verticalScrollBar()->maximum() > 0);
            auto* buttons = test::child<QDialogButtonBox>(*box, "messageButtons");
            // The button box's rectangle, mapped into the box's coordinates, must lie inside the
            // box, so neither button is pushed off the bottom.
            QVERIFY(box->rect().contains(QRect(buttons->mapTo(box.get(), QPoint(0, 0)), buttons->size())));
            QVERIFY(buttons->button(QDialogButtonBox::Ok)->isVisible());
            QVERIFY(buttons->button(QDialogButtonBox::Cancel)->isVisible());
        }
        // A short message keeps the plain box.
        const auto plain =
            dialogs::makeMessageBox(nullptr, QStringLiteral("成功"),
                                    QStringLiteral("图片已成功加前缀fand_保存"), QRect(0, 0, 1366, 768));
        // For a short message the result is an ordinary QMessageBox, which qobject_cast confirms
        // by returning non-null.
        auto* messageBox = qobject_cast<QMessageBox*>(plain.get());
        QVERIFY(messageBox);
        QCOMPARE(messageBox->text(), QStringLiteral("图片已成功加前缀fand_保存"));
    }

    // Each case gets a fresh window, performs one action and expects exactly one box with the
    // shared title. The box's message must begin with the expected text, which includes the
    // offending path or value, so naming the wrong input fails the case.
    void eachBadInputIsNamedInABox() {
        test::TempDir dir;
        makeFolder(dir, 2);
        // A file holding only the PNG signature and header: its size can be read but its pixels
        // cannot be decoded.
        test::writePngHeader(dir / "header-only.png", 64, 48);
        const QString sought = platform::toText(dir / "sought.png");
        const QString folder = platform::toText(dir / "pictures");

        struct Case {
            const char* what;
            std::function<void(MainWindow&)> act;
            QString message; // the box's message starts with it
        };
        // Returns an action that fills the two path entries, types the threshold through key
        // events and presses start, so the threshold takes the same input path a user's typing
        // would.
        auto search = [](const QString& picture, const QString& in, const QString& threshold) {
            return [=](MainWindow& w) {
                test::child<QLineEdit>(w, "e1")->setText(picture);
                test::child<QLineEdit>(w, "e2")->setText(in);
                type(test::child<QLineEdit>(w, "e3"), threshold);
                QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);
            };
        };
        // Returns an action that types into the named entry and presses the sieve button.
        auto filter = [](const char* entry, const QString& text) {
            return [=](MainWindow& w) {
                type(test::child<QLineEdit>(w, entry), text);
                QTest::mouseClick(test::child<QPushButton>(w, "sieveButton"), Qt::LeftButton);
            };
        };
        const QString missingFolder = platform::toText(dir / "nowhere");
        const Case cases[] = {
            {"pixels that do not decode", search(platform::toText(dir / "header-only.png"), folder, "85"),
             QStringLiteral("【所寻图片】无法解码，文件可能已损坏或不完整：") +
                 platform::toText(dir / "header-only.png")},
            {"missing folder", search(sought, missingFolder, "85"),
             QStringLiteral("【文件夹】不存在：") + missingFolder},
            {"missing picture", search(platform::toText(dir / "gone.jpg"), folder, "85"),
             QStringLiteral("【所寻图片】不存在：") + platform::toText(dir / "gone.jpg")},
            {"threshold 150", search(sought, folder, "150"),
             QStringLiteral("【相似程度】请填写整数（0到100）")},
            {"threshold -3", search(sought, folder, "-3"),
             QStringLiteral("【相似程度】请填写整数（0到100）")},
            {"threshold abc", search(sought, folder, "abc"),
             QStringLiteral("【相似程度】请填写整数（0到100）")},
            {"size limit abc", filter("en1", "abc"), QStringLiteral("【图片大小】无法识别：“abc”")},
            {"date 2026-02-30", filter("firstDateEntry", "2026-02-30"),
             QStringLiteral("【日期区间】的起始日期无法识别：“2026-02-30”")},
            {"a file named saveP in the way",
             [&](MainWindow& w) {
                 // A full scan with threshold 0 fills the table first. A plain file named saveP is
                 // then placed in the pictures folder before save is pressed.
                 search(sought, folder, "0")(w);
                 test::writeText(dir / "pictures" / "saveP", "in the way");
                 QTest::mouseClick(test::child<QPushButton>(w, "saveButton"), Qt::LeftButton);
             },
             QStringLiteral("保存中断：")},
        };
        for (const Case& c : cases) {
            m_boxes.clear();
            // A fresh window per case keeps rows or entry text left by an earlier case from
            // affecting this one.
            MainWindow w(QDate(2026, 3, 1));
            w.show();
            const QString before = test::child<QLabel>(w, "label4")->text();
            c.act(w);
            QVERIFY2(m_boxes.size() == 1, c.what);
            QCOMPARE(m_boxes[0].title, QStringLiteral("啊欧"));
            QVERIFY2(m_boxes[0].message.startsWith(c.message),
                     qPrintable(c.what + QStringLiteral(": ") + m_boxes[0].message));
            // For a missing folder the progress label must be unchanged, showing that no scan
            // began. c.what is converted first because it is a plain C string.
            if (QString::fromUtf8(c.what).startsWith(QStringLiteral("missing folder")))
                QCOMPARE(test::child<QLabel>(w, "label4")->text(), before);
            // Only the save case writes this file; for the other cases fs::remove finds nothing
            // and returns false.
            fs::remove(dir / "pictures" / "saveP");
        }
        // The threshold entry shows what was typed, whole.
        MainWindow w(QDate::currentDate());
        w.show();
        auto* e3 = test::child<QLineEdit>(w, "e3");
        // Room for the three digits of "150" plus 8 pixels, so a three-digit value like the one
        // typed above is visible whole.
        QVERIFY(e3->width() >= e3->fontMetrics().horizontalAdvance(QStringLiteral("150")) + 8);
    }

    // The one-picture folder gives one row. Its file cell is double-clicked to open the file and
    // right-clicked to open its folder, while PATH points at an empty temporary folder so the
    // opener can be absent or replaced by a script.
    void theDesktopRefusingIsNamed() {
        test::TempDir dir, bin;
        makeFolder(dir, 1);
        MainWindow w(QDate::currentDate());
        w.show();
        test::child<QLineEdit>(w, "e1")->setText(platform::toText(dir / "sought.png"));
        test::child<QLineEdit>(w, "e2")->setText(platform::toText(dir / "pictures"));
        QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);
        auto* tree = test::child<QTableView>(w, "tree");
        QCOMPARE(tree->model()->rowCount(), 1);
        tree->selectRow(0);
        const QString file = platform::toText(dir / "pictures" / "p0.png");

        // No opener on the PATH at all: refused at once.
        const QByteArray path = qgetenv("PATH");
        // PATH now holds only the empty folder, so no opener program can be found.
        qputenv("PATH", bin.text().toUtf8());
        m_boxes.clear();
        // The centre of column 2 of row 0, in viewport coordinates, is where the double-click
        // lands.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualRect(tree->model()->index(0, 2)).center());
        QVERIFY(!m_boxes.empty());
        // With no opener at all, the box is raised during the double-click itself, so no waiting
        // is needed.
        QCOMPARE(m_boxes.back().message,
                 QStringLiteral("无法打开文件“%1”：系统里找不到用来打开文件的程序（xdg-open）。").arg(file));

        // An opener that finds no application for the file: refused a moment later.
        test::writeText(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
        // The script needs execute permission to run; owner_all replaces the permissions the file
        // was written with.
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        m_boxes.clear();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualRect(tree->model()->index(0, 2)).center());
        // This box comes only after the script exits with a failing status, so the test polls,
        // processing events, for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.empty(), 5000);
        QCOMPARE(m_boxes.back().message,
                 QStringLiteral("无法打开文件“%1”：没有能打开这类文件的应用程序。").arg(file));
        m_boxes.clear();
        // A right click on the same cell asks for the containing folder; the script fails again,
        // so that request is refused too.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {},
                          tree->visualRect(tree->model()->index(0, 2)).center());
        QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.empty(), 5000);
        QVERIFY(m_boxes.back().message.startsWith(QStringLiteral("无法打开文件夹“")));
        qputenv("PATH", path);
    }

    // A plain file stands where the working folder should be. writeBuiltinFiles reports a problem
    // but still returns a picture and an icon that exist elsewhere on disk.
    void aWorkingFolderThatCannotBeWrittenStillStarts() {
        test::TempDir dir;
        test::writeText(dir / "not-a-folder", "a file");
        const BuiltinFiles files = writeBuiltinFiles(platform::toText(dir / "not-a-folder"));
        QVERIFY(files.problem.startsWith(QStringLiteral("无法在文件夹“")));
        QVERIFY(QFileInfo::exists(files.picture));
        QVERIFY(QFileInfo::exists(files.icon));
        MainWindow w(QDate::currentDate(), files);
        // The picture label shows a 190 by 165 pixmap both here and below with empty paths, so the
        // window does not depend on the files being written.
        QCOMPARE(test::child<QLabel>(w, "label1")->pixmap().size(), QSize(190, 165));
        QVERIFY(!w.windowIcon().isNull());
        // Even with neither file on disk the window is whole.
        MainWindow bare(QDate::currentDate(), BuiltinFiles{QString(), QString(), QStringLiteral("x")});
        QCOMPARE(test::child<QLabel>(bare, "label2")->pixmap().size(), QSize(190, 165));
        QVERIFY(!bare.windowIcon().isNull());
    }

    // placedGeometry keeps the requested rectangle when it fits. placeOnScreen is then checked
    // against smaller screens, including one offset like a second monitor at x 1920, y 24.
    void placedOnTheScreen() {
        const QRect wanted(500, 200, 1150, 585);
        // A large screen keeps the window where it asks to be.
        QCOMPARE(placedGeometry(wanted, QSize(900, 450), QRect(0, 0, 1920, 1080)), wanted);
        for (const QRect& screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1000), QRect(0, 0, 1024, 600),
                                    QRect(0, 0, 800, 600), QRect(1920, 24, 1366, 744)}) {
            MainWindow w(QDate::currentDate());
            w.placeOnScreen(screen);
            QVERIFY2(screen.contains(w.geometry()),
                     qPrintable(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())));
            // A minimum size larger than the screen would push the window past the screen's edges
            // wherever it was placed.
            QVERIFY(w.minimumWidth() <= screen.width() && w.minimumHeight() <= screen.height());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The table and the start button keep their room before the previews and the notebook.
            if (screen.width() >= 1024) {
                auto* tree = test::child<QTableView>(w, "tree");
                QVERIFY(w.rect().contains(QRect(tree->mapTo(&w, QPoint(0, 0)), tree->size())));
                auto* button = test::child<QPushButton>(w, "button_img");
                QVERIFY(w.rect().contains(button->mapTo(&w, QPoint(0, 0))));
            }
        }
    }

    void nothingIsCutOff() {
        MainWindow w(QDate::currentDate());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The last tick value, "100", is drawn whole inside the slider's widget.
        auto* scale = test::child<QWidget>(w, "s");
        auto* slider = scale->findChild<QSlider*>();
        const int lastTick = slider->mapTo(scale, QPoint(slider->width(), 0)).x();
        QVERIFY(lastTick + scale->fontMetrics().horizontalAdvance(QStringLiteral("100")) / 2 <=
                scale->width());

        // The status column keeps its width whatever the texts.
        auto* column = test::child<QWidget>(w, "frm_BBB1");
        // Long texts in the two labels must not widen the column; processEvents lets any layout
        // change take effect before the width is compared.
        const int width = column->width();
        w.setStatusText(QStringLiteral("已停止，耗时123.456秒"));
        w.setProgressText(QStringLiteral("已处理12345张"));
        QApplication::processEvents();
        QCOMPARE(column->width(), width);

        // The help text scrolls when the tab is too low for it.
        w.resize(1150, 480);
        test::child<QTabWidget>(w, "tabControl")->setCurrentIndex(2);
        QApplication::processEvents();
        auto* help = test::child<QPlainTextEdit>(w, "t");
        QVERIFY(help->verticalScrollBar()->maximum() > 0);

        // A cell too narrow for its text shows it whole in a tooltip.
        w.state().tree.append(ResultRow{
            {"100.0",
             QStringLiteral(
                 "/一个/很长很长很长很长很长很长很长很长很长的/文件夹/路径/放不进这一列/再加一段子文件夹"),
             "a", ".png", "1.0", "1*1", "2020-01-01 00:00:00", ""},
            {}});
        // The row above was appended straight to the window's state; its second cell holds a
        // folder path too long for column 1.
        auto* tree = test::child<QTableView>(w, "tree");
        const QRect cell = tree->visualRect(tree->model()->index(0, 1));
        // A ToolTip help event carrying the cell centre in viewport and global coordinates is what
        // the view receives when the mouse rests there. QTRY_COMPARE waits for the tooltip and
        // compares it with the full cell text.
        QHelpEvent tip(QEvent::ToolTip, cell.center(), tree->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(tree->viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), w.state().tree.cell(0, 1));
    }

    // chooserStart gives the path a file chooser should open at. Empty stays empty, an existing
    // file or folder is kept, and a path under missing folders falls back to the nearest existing
    // one: dir/gone/deeper/b.jpg gives dir.
    void choosersOpenWhereThePathPoints() {
        test::TempDir dir;
        test::writeText(dir / "a.jpg", "x");
        QCOMPARE(dialogs::chooserStart(QString()), QString());
        QCOMPARE(dialogs::chooserStart(platform::toText(dir / "a.jpg")), platform::toText(dir / "a.jpg"));
        QCOMPARE(dialogs::chooserStart(platform::toText(dir / "gone" / "deeper" / "b.jpg")), dir.text());
        QCOMPARE(dialogs::chooserStart(dir.text()), dir.text());
    }

    void qtSpeaksChinese() {
        // Returns true once Qt's own translations for Chinese in China are installed; standard
        // buttons created afterwards carry the translated texts checked below.
        QVERIFY(dialogs::installQtTranslations(*qApp, QLocale(QLocale::Chinese, QLocale::China)));
        QMessageBox box(QMessageBox::Information, QStringLiteral("啊欧"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }
};

// Hands the command-line arguments to runWindowTest, which runs WindowUseTest; its result becomes
// the process exit status.
int main(int argc, char** argv) {
    return test::runWindowTest<WindowUseTest>(argc, argv);
}

#include "test_windowuse.moc"
