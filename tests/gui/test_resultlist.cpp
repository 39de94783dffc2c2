// Drives the result list as a user does: search a generated folder, sort by headings,
// filter, preview, open, show folders and save, through the real window and its mouse.
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "image/Picture.h"
#include "platform/Platform.h"
#include "scans/WorkerPool.h"
#include "support/Fixtures.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <map>
#include <set>

using namespace vantorix;
namespace fs = std::filesystem;

class ResultListTest : public QObject {
    Q_OBJECT

    struct Box {
        QString title, message;
    };
    std::vector<Box> m_boxes;
    std::vector<std::pair<dialogs::ShellRequest, fs::path>> m_shell;

    static void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }
    static QStringList column(QTableView* tree, int c) {
        QStringList out;
        for (int r = 0; r < tree->model()->rowCount(); ++r)
            out << tree->model()->index(r, c).data().toString();
        return out;
    }
    static std::vector<double> scores(QTableView* tree) {
        std::vector<double> out;
        for (const QString& s : column(tree, 0))
            out.push_back(s.toDouble());
        return out;
    }
    static QPoint rowPoint(QTableView* tree, int row) {
        return tree->visualRect(tree->model()->index(row, 2)).center();
    }
    static void clickRow(QTableView* tree, int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, rowPoint(tree, row));
    }
    static void clickHeading(QTableView* tree, int c) {
        QHeaderView* header = tree->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    static std::vector<int> selected(QTableView* tree) {
        std::vector<int> rows;
        for (const QModelIndex& i : tree->selectionModel()->selectedRows())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The file a row lists, from its folder, stem and extension columns.
    static fs::path rowFile(QTableView* tree, int row) {
        const auto* m = tree->model();
        return platform::toPath(
            platform::joinText(m->index(row, 1).data().toString(),
                               m->index(row, 2).data().toString() + m->index(row, 3).data().toString()));
    }

  private Q_SLOTS:
    void init() {
        m_boxes.clear();
        m_shell.clear();
        dialogs::setMessageHandler([this](const QString& t, const QString& m) { m_boxes.push_back({t, m}); });
        dialogs::setShellHandler(
            [this](dialogs::ShellRequest r, const fs::path& p) { m_shell.emplace_back(r, p); });
    }
    void cleanup() {
        dialogs::setMessageHandler({});
        dialogs::setShellHandler({});
    }

    void searchSortFilterPreviewOpenAndSave() {
        writeBuiltinFiles();
        test::TempDir soughtDir, dir;
        test::writeImage(test::photoLike(320, 240, 1), soughtDir / "sought.jpg", "jpg");
        // Each listed picture with the size the lower preview fits it to.
        const std::map<fs::path, QSize> fitted = {
            {dir / "sub1" / "cat.jpg", QSize(220, 165)},
            {dir / "sub2" / "cat.jpg", QSize(247, 165)},
            {dir / "sub2" / "dog.png", QSize(250, 125)},
            {dir / "sub2" / "tiny.png", QSize(220, 165)},
        };
        fs::create_directories(dir / "sub1");
        fs::create_directories(dir / "sub2");
        test::writeImage(test::photoLike(320, 240, 1), dir / "sub1" / "cat.jpg", "jpg");
        test::writeImage(test::photoLike(300, 200, 2), dir / "sub2" / "cat.jpg", "jpg");
        test::writeImage(test::photoLike(200, 100, 3), dir / "sub2" / "dog.png", "png");
        test::writeImage(test::photoLike(40, 30, 4), dir / "sub2" / "tiny.png", "png");

        MainWindow w(QDate::currentDate());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tree = test::child<QTableView>(w, "tree");
        auto* preview = test::child<QLabel>(w, "label2");
        auto* tabs = test::child<QTabWidget>(w, "tabControl");
        const auto& descending = w.state().headingDescending;

        // Search with threshold 0: every picture is listed.
        test::child<QLineEdit>(w, "e1")->setText(platform::toText(soughtDir / "sought.jpg"));
        test::child<QLineEdit>(w, "e2")->setText(dir.text());
        type(test::child<QLineEdit>(w, "e3"), QStringLiteral("0"));
        QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);
        QCOMPARE(tree->model()->rowCount(), 4);
        QVERIFY(m_boxes.empty());

        // Heading "文件名" twice: ascending, then descending; the two cats go by insertion.
        clickHeading(tree, 2);
        QCOMPARE(column(tree, 2), QStringList({"cat", "cat", "dog", "tiny"}));
        const QStringList catFolders = column(tree, 1).mid(0, 2);
        clickHeading(tree, 2);
        QCOMPARE(column(tree, 2), QStringList({"tiny", "dog", "cat", "cat"}));
        QCOMPARE(column(tree, 1).mid(2, 2), QStringList({catFolders[1], catFolders[0]}));
        QVERIFY(!descending[2]);

        // Heading "相似度" sorts by number, ascending at its first click.
        clickHeading(tree, 0);
        auto s = scores(tree);
        QVERIFY(std::is_sorted(s.begin(), s.end()));
        QCOMPARE(column(tree, 0).last(), QStringLiteral("100.0"));

        // The filter: a minimum width of 100 drops the tiny picture and keeps the order.
        tabs->setCurrentIndex(1);
        type(test::child<QLineEdit>(w, "en1"), QStringLiteral("0"));
        type(test::child<QLineEdit>(w, "widthEntry"), QStringLiteral("100"));
        type(test::child<QLineEdit>(w, "firstDateEntry"), QStringLiteral("2000-1-1"));
        type(test::child<QLineEdit>(w, "lastDateEntry"), QStringLiteral("2100-01-01"));
        QStringList kept = column(tree, 2);
        kept.removeAll(QStringLiteral("tiny"));
        QTest::mouseClick(test::child<QPushButton>(w, "sieveButton"), Qt::LeftButton);
        QCOMPARE(column(tree, 2), kept);
        QVERIFY(m_boxes.empty());

        // Two rows selected: the lower preview ends on the lower one in table order.
        clickRow(tree, 0);
        clickRow(tree, 2, Qt::ControlModifier);
        QCOMPARE(selected(tree), (std::vector<int>{0, 2}));
        QCOMPARE(preview->pixmap().size(), fitted.at(rowFile(tree, 2)));
        // A plain click on a selected row narrows the selection to it and previews it.
        clickRow(tree, 0);
        QCOMPARE(selected(tree), std::vector<int>{0});
        QCOMPARE(preview->pixmap().size(), fitted.at(rowFile(tree, 0)));

        // The right button leaves the selection alone and shows the selected row's folder.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, rowPoint(tree, 1));
        QCOMPARE(selected(tree), std::vector<int>{0});
        QCOMPARE(m_shell.size(), std::size_t(1));
        QCOMPARE(m_shell[0].first, dialogs::ShellRequest::ShowFolder);
        QCOMPARE(m_shell[0].second, rowFile(tree, 0).parent_path());
        // A double click (press, release, second press, release) opens the row clicked.
        clickRow(tree, 1);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rowPoint(tree, 1));
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, rowPoint(tree, 1));
        QCOMPARE(selected(tree), std::vector<int>{1});
        QCOMPARE(m_shell.size(), std::size_t(2));
        QCOMPARE(m_shell[1].first, dialogs::ShellRequest::OpenDocument);
        QCOMPARE(m_shell[1].second, rowFile(tree, 1));
        QCOMPARE(preview->pixmap().size(), fitted.at(rowFile(tree, 1)));

        // Auto-filter: a new search ends filtered (minimum height 110 drops the dog); the
        // heading's direction survives the search, so "相似度" now sorts descending.
        QTest::mouseClick(test::child<QCheckBox>(w, "c11"), Qt::LeftButton);
        QVERIFY(w.state().values.var4_1);
        type(test::child<QLineEdit>(w, "heightEntry"), QStringLiteral("110"));
        QTest::mouseClick(test::child<QPushButton>(w, "button_img"), Qt::LeftButton);
        QVERIFY(test::child<QLabel>(w, "label3")->text().startsWith(QStringLiteral("耗时")));
        QCOMPARE(column(tree, 2), QStringList({"cat", "cat"}));
        QVERIFY(descending[0]);
        clickHeading(tree, 0);
        s = scores(tree);
        QVERIFY(std::is_sorted(s.rbegin(), s.rend()));
        QVERIFY(!descending[0]);

        // Save both: two files of one name from two folders both arrive.
        clickRow(tree, 0);
        clickRow(tree, 1, Qt::ShiftModifier);
        QTest::mouseClick(test::child<QPushButton>(w, "saveButton"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), std::size_t(2));
        for (const Box& box : m_boxes) {
            QCOMPARE(box.title, QStringLiteral("成功"));
            QCOMPARE(box.message, QStringLiteral("图片已成功加前缀fand_保存"));
        }
        const std::set<std::string> sources = {test::readBytes(dir / "sub1" / "cat.jpg"),
                                               test::readBytes(dir / "sub2" / "cat.jpg")};
        const std::set<std::string> copies = {test::readBytes(dir / "saveP" / "fand_cat.jpg"),
                                              test::readBytes(dir / "saveP" / "fand_cat (2).jpg")};
        QCOMPARE(copies, sources);
    }
};

int main(int argc, char** argv) {
    return test::runWindowTest<ResultListTest>(argc, argv);
}

#include "test_resultlist.moc"
