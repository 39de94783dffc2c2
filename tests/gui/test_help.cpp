/*
 * A Qt Test class checks the help text line by line, then checks that the main window shows it
 * unchanged in a read-only editor on its third tab. The window test builds the window inside a
 * temporary working directory, because writeBuiltinFiles writes its files relative to the current
 * directory, and it restores the previous directory afterwards. main hands the class to
 * runWindowTest.
 */
#include "app/HelpText.h"
#include "app/MainWindow.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class HelpTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void twelveLinesInOrder() {
        const QStringList lines = vantorix::helpText().split(QLatin1Char('\n'));
        // Twelve lines, each ending with a line break, so an empty piece follows the last.
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[12], QString());

        // The text opens with a line break, so the first piece is empty.
        QCOMPARE(lines[0], QString());
        QVERIFY(lines[1].startsWith(QStringLiteral("【")));
        QVERIFY(lines[1].endsWith(QStringLiteral("】 ")));
        // The credits: the author and the public methods most algorithms follow.
        for (const char* credit : {"Vantorix", "感知哈希", "直方图"})
            QVERIFY2(lines[1].contains(QString::fromUtf8(credit)), credit);
        QCOMPARE(lines[2], QStringLiteral("帮助："));
        QCOMPARE(lines[3],
                 QStringLiteral("选定要找的图片，选定搜索的路径，单击“go按钮（注意更多功能中的筛选功能）”"));
        QCOMPARE(lines[4], QStringLiteral("在“识图的结果”一栏中：【单击展示选定的图片，双击用系统默认软件打开"
                                          "选定的图片，右击打开目录】"));
        QCOMPARE(
            lines[5],
            QStringLiteral("技巧：（想找特定主色调图片请自行油漆桶+色调识图）(文件筛选不多的话排序就好了) "));
        QCOMPARE(lines[6], QStringLiteral("说明："));
        QCOMPARE(lines[7],
                 QStringLiteral("格式不符请自行【格式工厂】处理后来搜，默认支持格式：jpg、png、bmp、gif "));
        QCOMPARE(lines[8], QStringLiteral("自己做个工具图个方便，放出来大家一起方便~"));
        QCOMPARE(lines[9], QStringLiteral("更新日志："));
        QCOMPARE(lines[10], QStringLiteral("2019.5.21-修复单纯从后缀名判断文件类型导致读取失败进度卡死~"));
        QVERIFY(lines[11].startsWith(QStringLiteral("2020.5.7-")));
        QVERIFY(lines[11].endsWith(QStringLiteral("~")));

        // Only lines 2, 6 and 8 end with a space, and with exactly one.
        for (int i = 0; i < 12; ++i) {
            const bool spaced = i == 1 || i == 5 || i == 7;
            QCOMPARE(lines[i].endsWith(QLatin1Char(' ')), spaced);
            if (spaced)
                QVERIFY(!lines[i].endsWith(QStringLiteral("  ")));
        }
    }

    void helpTabShowsTheTextReadOnly() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString previous = QDir::currentPath();
        // The files writeBuiltinFiles creates land in the temporary directory, not where the tests
        // were started.
        QDir::setCurrent(work.path());
        vantorix::writeBuiltinFiles();
        {
            vantorix::MainWindow window(QDate::currentDate());
            auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabControl"));
            QVERIFY(tabs);
            QCOMPARE(tabs->tabText(2), QStringLiteral("帮助及关于"));
            auto* t = window.findChild<QPlainTextEdit*>(QStringLiteral("t"));
            QVERIFY(t);
            QVERIFY(t->isReadOnly());
            QCOMPARE(t->toPlainText(), vantorix::helpText());

            // Typing changes nothing.
            window.show();
            tabs->setCurrentIndex(2);
            t->setFocus();
            QTest::keyClicks(t, QStringLiteral("abc"));
            QTest::keyClick(t, Qt::Key_Backspace);
            QCOMPARE(t->toPlainText(), vantorix::helpText());
        }
        // Restoring the directory keeps the next slot's relative paths pointing where they did
        // before.
        QDir::setCurrent(previous);
    }
};

} // namespace

int main(int argc, char** argv) {
    return vantorix::test::runWindowTest<HelpTest>(argc, argv);
}

#include "test_help.moc"
