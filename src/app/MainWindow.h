#pragma once

#include "common/AppState.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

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

// Where the window finds the built-in picture and icon.
struct BuiltinFiles {
    QString picture = QStringLiteral("_pic.png");
    QString icon = QStringLiteral("_icon.ico");
    // Empty when both went into the working folder; else what the user should be told.
    QString problem;
};

// The one main window: every region, control and binding, and the Window interface the
// commands use. Commands run on this thread and may nest inside processEvents().
class MainWindow : public QWidget, public Window {
    Q_OBJECT
  public:
    // `today` gives the default date range of the filter.
    explicit MainWindow(const QDate& today, const BuiltinFiles& files = BuiltinFiles(),
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() { return m_state; }

    // Where refusals that the desktop reports late find the window, while it exists.
    struct LateRefusals;

    // Window
    void setStatusText(const QString& text) override;
    void setProgressText(const QString& text) override;
    void selectTab(int index) override;
    void messageBox(const QString& title, const QString& message) override;
    void processEvents() override;
    bool closing() const override { return m_closing; }
    void scanStarted() override;
    void scanEnded() override;
    bool stopRequested() const override { return m_stopRequested; }
    void showPreview(Preview which, const RgbaImage& picture) override;
    void openDocument(const std::filesystem::path& file) override;
    void showFolder(const std::filesystem::path& folder) override;

    // The choosers of the two path buttons.
    void selectPath1();
    void selectPath();

    // Runs a command; a failure outside any guard ends only that command, with a box.
    void runCommand(const char* name, const std::function<void()>& command);

    // Asks the running scan to stop (the start button and Esc while a scan runs).
    void requestStop();

    // Puts the window where it opens when the free area of the screen allows, else moves
    // (and if need be shrinks) it so that all of it is visible there.
    void placeOnScreen(const QRect& available);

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

    void updateScanButtons();

    AppState m_state;
    bool m_closing = false;
    int m_scans = 0;
    bool m_stopRequested = false;
    std::shared_ptr<LateRefusals> m_lateRefusals;
    static constexpr qint64 kEventSpacingMs = 10;
    QElapsedTimer m_eventsProcessed;

    QString m_placeholderFile;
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
    QPushButton* m_buttonImg = nullptr;
    QPushButton* m_bwButton = nullptr;
    QPushButton* m_repeatButton = nullptr;
};

// Writes "_pic.png" and "_icon.ico" into `folder` (the working folder by default). Where
// they cannot be written there, they go into a temporary folder that lives as long as the
// program, and `problem` says so; where not even that works, the window does without them.
BuiltinFiles writeBuiltinFiles(const QString& folder = QStringLiteral("."));

// Where a window of `wanted` geometry goes in the free area `available`: where it asks to
// be when all of it fits there (with room for the frame), else moved, and shrunk no further
// than `minimum`, so that as much of it as possible is visible.
QRect placedGeometry(const QRect& wanted, const QSize& minimum, const QRect& available);

} // namespace vantorix
