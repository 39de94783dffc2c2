#pragma once

#include "common/AppState.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTabWidget;
class QTableView;

namespace vantorix {

// The one main window: every region, control and binding, and the Window interface the
// commands use. Commands run on this thread and may nest inside processEvents().
class MainWindow : public QWidget, public Window {
    Q_OBJECT
public:
    // `today` gives the default date range of the filter.
    explicit MainWindow(const QDate& today, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() { return m_state; }

    // Window
    void setStatusText(const QString& text) override;
    void setProgressText(const QString& text) override;
    void selectTab(int index) override;
    void messageBox(const QString& title, const QString& message) override;
    void processEvents() override;
    bool closing() const override { return m_closing; }
    void showPreview(Preview which, const RgbaImage& picture) override;
    void openDocument(const std::filesystem::path& file) override;
    void showFolder(const std::filesystem::path& folder) override;

    // The choosers of the two path buttons.
    void selectPath1();
    void selectPath();

    // Runs a command; a failure outside any guard ends only that command.
    void runCommand(const char* name, const std::function<void()>& command);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUpperArea(QWidget* frm);
    void buildLowerArea(QWidget* frmBB);
    QWidget* buildBasicSearchTab();
    QWidget* buildMoreFunctionsTab();
    QWidget* buildHelpTab();
    void bindLineEdit(QLineEdit* edit, QString BoundValues::*value);

    AppState m_state;
    bool m_closing = false;
    static constexpr qint64 kEventSpacingMs = 10;
    QElapsedTimer m_eventsProcessed;

    QPixmap m_placeholder;
    QPixmap m_image11;
    QPixmap m_image12;

    QTableView* m_tree = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    QTabWidget* m_tabControl = nullptr;
    QLineEdit* m_e1 = nullptr;
    QLineEdit* m_e2 = nullptr;
    QLineEdit* m_e3 = nullptr;
    QSlider* m_s = nullptr;
    QComboBox* m_numberChosen = nullptr;
    QPlainTextEdit* m_t = nullptr;
};

// Writes "_pic.png" and "_icon.ico" into the working folder; throws std::runtime_error.
void writeBuiltinFiles();

} // namespace vantorix
