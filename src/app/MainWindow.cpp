/*
 * Builds the main window and carries out its gestures. The top row holds a results table, driven
 * by its own separate scroll bar, beside two picture previews. Below them sit a tabbed notebook
 * and a status column that holds the start button. Entries and boxes write straight into
 * m_state.values, and every button or table gesture runs a command on m_state through runCommand,
 * which turns any escaped exception into a message box. scanStarted and scanEnded keep a counter
 * that turns the start button into a stop button and disables the other two scan buttons. Desktop
 * refusals that arrive later on another thread reach the window through a shared, mutex-guarded
 * pointer that the destructor clears.
 */
#include "MainWindow.h"

#include "Dialogs.h"
#include "HelpText.h"
#include "TickSlider.h"
#include "commands/Commands.h"
#include "common/Text.h"
#include "image/Picture.h"
#include "platform/Platform.h"
#include "resources/BuiltinFiles.h"
#include "results/RowActions.h"
#include "results/Saving.h"
#include "results/Sieve.h"
#include "results/Sorting.h"
#include "scans/Measures.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolTip>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>

namespace vantorix {

namespace {

// The size of each preview box in pixels; pictures are fitted to it before display.
constexpr int w_box = 250;
constexpr int h_box = 165;
// The table is sized to show exactly 18 rows of 20 pixels below its header.
constexpr int kVisibleRows = 18;
constexpr int kRowHeight = 20;
// Names of the two built-in files; writeBuiltinFiles writes them into the chosen folder or into a
// temporary one.
const char* const p_Pic = "_pic.png";
const char* const p_Icon = "_icon.ico";

// The colour names of the regions, as the classic X11 palette defines them.
const QString kYellow = QStringLiteral("#ffff00");
const QString kGreen = QStringLiteral("#00ff00");
const QString kBlue = QStringLiteral("#0000ff");
const QString kPink = QStringLiteral("#ffc0cb");
const QString kGray = QStringLiteral("#bebebe");
const QString kRed = QStringLiteral("#ff0000");

// The 12-point font used by captions and the status column; QFont substitutes another family when
// this one is not installed.
QFont ft1() {
    return QFont(QStringLiteral("Fixdsys"), 12);
}

// The style sheet is scoped to the frame's object name, so child widgets do not inherit the
// colour. WA_StyledBackground makes a plain QFrame paint it.
QFrame* region(const char* name, const QString& colour, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setAttribute(Qt::WA_StyledBackground, true);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; }").arg(f->objectName(), colour));
    return f;
}

// A caption keeps the toolkit's own background, so a region's colour shows only around it.
QLabel* caption(const QString& text, QWidget* parent, std::optional<QFont> font = std::nullopt) {
    auto* l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    if (font)
        l->setFont(*font);
    return l;
}

// Any border set in a style sheet replaces the native look, so the pressed state needs its own
// inset rule to show a press.
QPushButton* colouredButton(const QString& text, const QString& colour, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; padding: 3px 8px; }"
                       "QPushButton:pressed { border-style: inset; }")
            .arg(colour));
    return b;
}

// The width of `chars` digit zeros plus 12 pixels for frame and margins. For example, a 7-pixel
// '0' and 10 chars give 82 pixels.
int charsWide(const QWidget* w, int chars) {
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12;
}

// The QImage only wraps the RGBA bytes without owning them, with a stride of width×4. copy() takes
// a deep copy before the pixmap is made, so the pixmap does not depend on `picture` staying alive.
// An empty picture yields a null pixmap.
QPixmap toPixmap(const RgbaImage& picture) {
    if (picture.empty())
        return {};
    QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                 QImage::Format_RGBA8888);
    return QPixmap::fromImage(image.copy());
}

// The result table's view with its three mouse bindings. The left release runs after the
// view's own handling, because a click on a row that is already selected narrows the
// selection only at the release; the preview must show the row that was clicked.
class ResultView : public QTableView {
  public:
    using QTableView::QTableView;

    // The window sets these callbacks; each may be empty, and the handlers check before calling.
    std::function<void()> onLeftRelease;
    std::function<void()> onLeftDoubleClick;
    std::function<void()> onRightPress;

  protected:
    // A cell whose text does not fit its column shows the whole text as a tooltip.
    bool viewportEvent(QEvent* event) override {
        // The 8-pixel allowance covers the cell's padding: a 340-pixel column holding 335 pixels
        // of text shows a tooltip. Passing the cell rectangle hides the tip once the pointer
        // leaves that cell. Returning true keeps the view's default tooltip from showing too.
        if (event->type() != QEvent::ToolTip)
            return QTableView::viewportEvent(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.data().toString();
        const QRect cell = visualRect(index);
        if (index.isValid() && fontMetrics().horizontalAdvance(text) + 8 > cell.width())
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
        else
            QToolTip::hideText();
        return true;
    }
    // The right callback runs without the base handler, so a right press neither changes the
    // selection nor starts a drag.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && onRightPress)
            onRightPress();
        // Only the left button selects: the right one acts on the rows selected before.
        if (event->button() == Qt::LeftButton)
            QTableView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releases of other buttons never reach the base view.
        if (event->button() != Qt::LeftButton)
            return;
        QTableView::mouseReleaseEvent(event);
        if (onLeftRelease)
            onLeftRelease();
    }
    // A right or middle double click is swallowed, so only the left one opens anything.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        QTableView::mouseDoubleClickEvent(event);
        if (onLeftDoubleClick)
            onLeftDoubleClick();
    }
};

// Fixed at the box size and centred, so a smaller picture sits in the middle of the box.
QLabel* previewLabel(QWidget* parent, const QPixmap& picture) {
    auto* l = new QLabel(parent);
    l->setFixedSize(w_box, h_box);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(picture);
    return l;
}

} // namespace

namespace {

// Writes both files into `folder`; the reason when that fails.
std::optional<std::error_code> writeBoth(const QDir& folder) {
    // Writes the files in order and stops at the first failure, leaving any file already written
    // in place.
    const std::pair<const char*, const char*> files[] = {{p_Pic, p_Pic_base64}, {p_Icon, p_Icon_base64}};
    for (const auto& [name, base64] : files) {
        QFile out(folder.filePath(QString::fromLatin1(name)));
        // errno is cleared first, so a failure that does not set it reports code 0 instead of a
        // stale value from an earlier call.
        errno = 0;
        const QByteArray bytes = QByteArray::fromBase64(QByteArray(base64));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
            !out.flush())
            return std::error_code(errno, std::generic_category());
    }
    return std::nullopt;
}

// Decodes the embedded text on every call; used when the on-disk copies cannot be read.
QByteArray builtinBytes(const char* base64) {
    return QByteArray::fromBase64(QByteArray(base64));
}

} // namespace

// Tries `folder` first, then a fresh temporary folder, and finally keeps the files only in memory.
// The explanation field is empty on the first route and holds the text to show on the other two.
// On the memory route both paths are empty.
BuiltinFiles writeBuiltinFiles(const QString& folder) {
    const QDir dir(folder);
    const auto failed = writeBoth(dir);
    if (!failed) {
        // For "." the bare names are returned, so the paths stay relative to the working folder.
        const bool here = folder == QStringLiteral(".");
        return BuiltinFiles{here ? QString::fromLatin1(p_Pic) : dir.filePath(QString::fromLatin1(p_Pic)),
                            here ? QString::fromLatin1(p_Icon) : dir.filePath(QString::fromLatin1(p_Icon)),
                            QString()};
    }
    const QString problem =
        QStringLiteral("无法在文件夹“%1”里写入内置图片“_pic.png”和图标“_icon.ico”（%2），")
            .arg(QDir::toNativeSeparators(dir.absolutePath()), errorReasonText(*failed));
    // Kept for the whole run; removed with everything in it at exit.
    static std::unique_ptr<QTemporaryDir> temporary;
    // Each call replaces any earlier temporary folder; with Qt's default auto-remove, that deletes
    // the old one and its files.
    temporary = std::make_unique<QTemporaryDir>();
    if (temporary->isValid() && !writeBoth(QDir(temporary->path()))) {
        const QDir tmp(temporary->path());
        return BuiltinFiles{tmp.filePath(QString::fromLatin1(p_Pic)),
                            tmp.filePath(QString::fromLatin1(p_Icon)),
                            problem + QStringLiteral("已改为放在临时文件夹“%1”里，程序照常使用。")
                                          .arg(QDir::toNativeSeparators(tmp.path()))};
    }
    // Resetting deletes an unusable or half-written temporary folder at once.
    temporary.reset();
    return BuiltinFiles{QString(), QString(),
                        problem +
                            QStringLiteral("临时文件夹里也写不了；程序照常使用，这两个文件只留在内存中。")};
}

namespace {
// Room for a window manager's title bar and borders, which are not part of the geometry.
const QMargins kFrame(4, 32, 4, 4);
} // namespace

// Returns `wanted` unchanged when it fits inside the free area less the frame margins. Otherwise
// it shrinks the rectangle to that inside area, but not below `minimum`, and slides it in. For
// example, with available 0,0 1366×728, the inside runs from 4,32 to 1361,723. Wanted 500,200
// 1150×585 keeps its size and gets x = max(4, min(500, 212)) = 212 and y = max(32, min(200, 139))
// = 139. A minimum larger than the inside pins the window to the inside's top-left corner.
QRect placedGeometry(const QRect& wanted, const QSize& minimum, const QRect& available) {
    const QMargins frame = kFrame;
    if (available.marginsRemoved(frame).contains(wanted))
        return wanted;
    const QRect inside = available.marginsRemoved(frame);
    const QSize size = wanted.size().boundedTo(inside.size()).expandedTo(minimum);
    const int x = std::max(inside.left(), std::min(wanted.left(), inside.right() + 1 - size.width()));
    const int y = std::max(inside.top(), std::min(wanted.top(), inside.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

// Shared by the window and every late-refusal callback. The callbacks can outlive the window, so
// they read `window` under the mutex and find null once the destructor has run.
struct MainWindow::LateRefusals {
    std::mutex mutex;
    MainWindow* window = nullptr;
};

// `today` gives the default date range. `files` gives the on-disk picture and icon, either of
// which may be empty.
MainWindow::MainWindow(const QDate& today, const BuiltinFiles& files, QWidget* parent)
    : QWidget(parent), m_state(*this), m_lateRefusals(std::make_shared<LateRefusals>()) {
    m_lateRefusals->window = this;
    setObjectName(QStringLiteral("root"));
    setWindowTitle(QStringLiteral("Vantorix v20200507-32位版"));
    setGeometry(500, 200, 1150, 585);
    QIcon icon(files.icon);
    // An empty path or a null icon falls back to the icon decoded from the embedded text.
    if (files.icon.isEmpty() || icon.isNull()) {
        QPixmap fromMemory;
        fromMemory.loadFromData(builtinBytes(p_Icon_base64));
        icon = QIcon(fromMemory);
    }
    setWindowIcon(icon);
    m_placeholderFile = files.picture;

    // The dates go into the bound values before the entries exist, because bindLineEdit fills each
    // entry from its field when it is created.
    const auto [first, last] = defaultDateRange(today);
    m_state.values.var9_1 = first;
    m_state.values.var9_2 = last;

    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    auto* welcome = new QLabel(QStringLiteral("欢迎使用Vantorix"), this);
    welcome->setObjectName(QStringLiteral("welcome"));
    welcome->setFont(ft1());
    welcome->setStyleSheet(QStringLiteral("background-color: %1;").arg(kYellow));
    rootLayout->addWidget(welcome, 0, Qt::AlignHCenter);

    auto* frm = region("frm", kGreen, this);
    auto* frmBB = region("frm_BB", kBlue, this);
    // The upper area keeps its natural height (stretch 0), and the lower area takes all extra
    // height (stretch 1).
    rootLayout->addWidget(frm, 0);
    rootLayout->addWidget(frmBB, 1);
    // On a small screen the lower area gives up its height before the upper area does.
    frmBB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    buildUpperArea(frm);
    buildLowerArea(frmBB);

    // Esc stops a running scan, as the start button does meanwhile.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { requestStop(); });
}

// The pointer is cleared before anything else, so a refusal arriving from another thread during or
// after destruction queues nothing to this window.
MainWindow::~MainWindow() {
    {
        std::lock_guard lock(m_lateRefusals->mutex);
        m_lateRefusals->window = nullptr;
    }
    // Hidden while still whole: hiding relays out the table, whose signals reach this window.
    hide();
}

void MainWindow::buildUpperArea(QWidget* frm) {
    auto* layout = new QHBoxLayout(frm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Results region: caption, table and its scroll bar.
    auto* frmL = region("frm_L", kGray, frm);
    auto* left = new QVBoxLayout(frmL);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(caption(QStringLiteral("识图的结果"), frmL), 0, Qt::AlignHCenter);
    auto* tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    left->addLayout(tableRow);

    // The model and the selection model live in m_state, so commands read and change the same
    // selection the view shows.
    auto* view = new ResultView(frmL);
    m_tree = view;
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setModel(&m_state.tree);
    m_tree->setSelectionModel(&m_state.selection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setShowGrid(false);
    m_tree->setWordWrap(false);
    m_tree->setSortingEnabled(false);
    m_tree->verticalHeader()->hide();
    m_tree->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tree->verticalHeader()->setMinimumSectionSize(kRowHeight);
    // Both built-in bars are hidden. The inner vertical bar still follows the table, and it is
    // what m_scrollBar drives.
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* header = m_tree->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // A heading click sorts; it must not select the column.
    disconnect(header, &QHeaderView::sectionPressed, m_tree, nullptr);
    disconnect(header, &QHeaderView::sectionEntered, m_tree, nullptr);
    // Column widths in pixels, which also fix the table's width: 50+340+80+60+75+70+140+50 = 865,
    // plus twice the frame width.
    const int widths[kColumnCount] = {50, 340, 80, 60, 75, 70, 140, 50};
    int total = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        m_tree->setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    const int frameWidth = 2 * m_tree->frameWidth();
    // The height is the header plus 18 × 20 = 360 pixels of rows, plus the frame on both sides.
    m_tree->setFixedSize(total + frameWidth,
                         header->sizeHint().height() + kVisibleRows * kRowHeight + frameWidth);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // The section index is turned into a column id at the click, so the queued command
        // captures that id rather than a position.
        const char id = columnId(section);
        runCommand("heading", [this, id] { headingClicked(m_state, id); });
    });
    // Each gesture goes through runCommand, so a failure in a command is shown to the user instead
    // of escaping into the event loop.
    view->onLeftRelease = [this] { runCommand("treeviewClick", [this] { treeviewClick(m_state); }); };
    view->onLeftDoubleClick = [this] { runCommand("treeviewClick1", [this] { treeviewClick1(m_state); }); };
    view->onRightPress = [this] { runCommand("treeviewClick2", [this] { treeviewClick2(m_state); }); };
    // The headings are part of the table too: a release there previews before the sort.
    header->viewport()->installEventFilter(this);
    tableRow->addWidget(m_tree);

    // The bar drives the table but is not told when the table scrolls by other means.
    m_scrollBar = new QScrollBar(Qt::Vertical, frmL);
    m_scrollBar->setObjectName(QStringLiteral("scrollBar"));
    m_scrollBar->setFixedHeight(m_tree->height());
    QScrollBar* inner = m_tree->verticalScrollBar();
    QScrollBar* bar = m_scrollBar;
    // Only the range is copied across; moving the outer bar sets the inner bar's value, which
    // scrolls the table.
    connect(inner, &QScrollBar::rangeChanged, bar, [bar](int min, int max) { bar->setRange(min, max); });
    connect(m_scrollBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    tableRow->addWidget(m_scrollBar);
    layout->addWidget(frmL, 0, Qt::AlignVCenter);
    // When the window narrows, the preview region gives way before the table.

    // Preview region.
    auto* frmR = region("frm_R", kGray, frm);
    auto* right = new QVBoxLayout(frmR);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(caption(QStringLiteral("图片预览"), frmR), 0, Qt::AlignHCenter);
    const QFont helvetica(QStringLiteral("Helvetica"), 10);
    right->addWidget(caption(QStringLiteral("所找图片预览"), frmR, helvetica), 0, Qt::AlignHCenter);
    // First loads the built-in picture file through the program's own loader and resizer. Any
    // std::exception switches to decoding the embedded bytes with the toolkit.
    try {
        m_placeholder =
            toPixmap(vantorix::resize(Picture::open(platform::toPath(m_placeholderFile)), w_box, h_box));
    } catch (const std::exception&) {
        // Not on disk: the same picture from memory, fitted by the toolkit.
        QImage image;
        image.loadFromData(builtinBytes(p_Pic_base64));
        const auto [w, h] = fitToBoxSize(image.width(), image.height(), w_box, h_box);
        m_placeholder =
            QPixmap::fromImage(image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Both previews start with the same placeholder, and showPreview later replaces either one.
    m_label1 = previewLabel(frmR, m_placeholder);
    m_label1->setObjectName(QStringLiteral("label1"));
    right->addWidget(m_label1, 0, Qt::AlignHCenter);
    right->addWidget(caption(QStringLiteral("所选图片预览"), frmR, helvetica), 0, Qt::AlignHCenter);
    m_label2 = previewLabel(frmR, m_placeholder);
    m_label2->setObjectName(QStringLiteral("label2"));
    right->addWidget(m_label2, 0, Qt::AlignHCenter);
    frmR->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(frmR, 1, Qt::AlignTop);
}

void MainWindow::buildLowerArea(QWidget* frmBB) {
    auto* layout = new QHBoxLayout(frmBB);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* frmBB1 = region("frm_BB1", kBlue, frmBB);
    auto* notebookLayout = new QVBoxLayout(frmBB1);
    notebookLayout->setContentsMargins(0, 0, 0, 0);
    m_tabControl = new QTabWidget(frmBB1);
    m_tabControl->setObjectName(QStringLiteral("tabControl"));
    m_tabControl->addTab(buildBasicSearchTab(), QStringLiteral("基础识图"));
    m_tabControl->addTab(buildMoreFunctionsTab(), QStringLiteral("更多功能"));
    m_tabControl->addTab(buildHelpTab(), QStringLiteral("帮助及关于"));
    m_tabControl->setCurrentIndex(0);
    notebookLayout->addWidget(m_tabControl);
    // The status column keeps the width its texts ask for ("耗时12.345秒"); the notebook
    // gives way instead of clipping them.
    frmBB1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(frmBB1, 1);

    auto* frmBBB1 = region("frm_BBB1", kPink, frmBB);
    auto* status = new QVBoxLayout(frmBBB1);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(0);
    m_label3 = caption(QStringLiteral("耗时"), frmBBB1, ft1());
    m_label3->setObjectName(QStringLiteral("label3"));
    m_label3->setAlignment(Qt::AlignCenter);
    status->addWidget(m_label3);
    m_label4 = caption(QStringLiteral("无任务"), frmBBB1, ft1());
    m_label4->setObjectName(QStringLiteral("label4"));
    m_label4->setAlignment(Qt::AlignCenter);
    status->addWidget(m_label4);
    // One width for the texts the column usually shows, so the entries beside it do not
    // move after each search.
    const QFontMetrics statusMetrics(ft1());
    int statusWidth = 0;
    // The column is as wide as the widest of these three samples in ft1, plus 8 pixels, unless the
    // button is wider.
    for (const char* sample : {"已停止，耗时999.999秒", "已处理99999张", "正在处理……"})
        statusWidth = std::max(statusWidth, statusMetrics.horizontalAdvance(QString::fromUtf8(sample)));
    // Ignored lets the labels shrink below their text, so a longer text never widens the fixed
    // column.
    for (QLabel* label : {m_label3, m_label4})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* buttonImg = new QPushButton(QStringLiteral("开始搜图"), frmBBB1);
    m_buttonImg = buttonImg;
    buttonImg->setObjectName(QStringLiteral("button_img"));
    buttonImg->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid #808080; }"
                       "QPushButton:pressed { border-style: inset; }")
            .arg(kGreen));
    // The width is fixed at ten digit widths, and the button expands vertically to fill the rest
    // of the column (stretch 1).
    buttonImg->setFixedWidth(charsWide(buttonImg, 10));
    buttonImg->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // While a scan runs the button stops it instead.
    connect(buttonImg, &QPushButton::clicked, this, [this] {
        // m_scans decides what a click means; while any scan runs, the click never starts another
        // one.
        if (m_scans > 0)
            requestStop();
        else
            runCommand("start", [this] { start(m_state); });
    });
    status->addWidget(buttonImg, 1, Qt::AlignHCenter);
    // Measured after the button's width is fixed, so the max sees that width.
    frmBBB1->setFixedWidth(std::max(statusWidth + 8, buttonImg->width()));
    layout->addWidget(frmBBB1, 0);
}

// The pointer-to-member picks a field of BoundValues. The entry starts with the field's current
// value and writes every edit back, but later changes to the field are not pushed to the entry.
void MainWindow::bindLineEdit(QLineEdit* edit, QString BoundValues::*value) {
    edit->setText(m_state.values.*value);
    connect(edit, &QLineEdit::textChanged, this,
            [this, value](const QString& text) { m_state.values.*value = text; });
}

QWidget* MainWindow::buildBasicSearchTab() {
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("tab1"));
    auto* tabLayout = new QVBoxLayout(tab1);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto* frmB0 = region("frm_B0", kGreen, tab1);
    tabLayout->addWidget(frmB0, 0, Qt::AlignTop);
    tabLayout->addStretch(1);
    auto* panel = new QVBoxLayout(frmB0);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    // Builds one coloured row of caption, stretching entry and yellow button. The new entry is
    // stored through the reference parameter, and the button is returned so the caller can connect
    // it.
    auto pathRow = [&](const char* name, const QString& colour, const QString& label, QLineEdit*& edit,
                       const char* editName, const QString& buttonText) {
        auto* row = region(name, colour, frmB0);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(caption(label, row, ft1()));
        edit = new QLineEdit(row);
        edit->setObjectName(QString::fromLatin1(editName));
        h->addWidget(edit, 1);
        auto* button = colouredButton(buttonText, kYellow, row);
        button->setObjectName(QString::fromLatin1(editName) + QStringLiteral("_button"));
        h->addWidget(button);
        panel->addWidget(row);
        return button;
    };
    auto* pick1 = pathRow("frm_B01", kBlue, QStringLiteral("所寻【图片】的路径"), m_e1, "e1",
                          QStringLiteral("图片选择"));
    auto* pick2 = pathRow("frm_B02", kRed, QStringLiteral("搜索范围【文件夹】"), m_e2, "e2",
                          QStringLiteral("路径选择"));
    // Bound after creation, so each entry shows var1 or var2 as they stand, then writes edits
    // back.
    bindLineEdit(m_e1, &BoundValues::var1);
    bindLineEdit(m_e2, &BoundValues::var2);
    connect(pick1, &QPushButton::clicked, this, [this] { selectPath1(); });
    connect(pick2, &QPushButton::clicked, this, [this] { selectPath(); });

    auto* thresholdRow = new QHBoxLayout;
    thresholdRow->setContentsMargins(0, 0, 0, 0);
    thresholdRow->setSpacing(0);
    auto* scale = new TickSlider(QStringLiteral("相似程度筛"), 0, 100, 5, 1000, frmB0);
    scale->setObjectName(QStringLiteral("s"));
    scale->setAutoFillBackground(true);
    m_s = scale->slider();
    thresholdRow->addWidget(scale);
    m_e3 = new QLineEdit(frmB0);
    m_e3->setObjectName(QStringLiteral("e3"));
    // The entry keeps room for "100" and more; the slider gives way to it when the row is narrow.
    m_e3->setMinimumWidth(charsWide(m_e3, 5));
    m_e3->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scale->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    thresholdRow->addWidget(m_e3, 1);
    panel->addLayout(thresholdRow);
    // Slider and entry share var3: the slider writes whole numbers, the entry any text;
    // the slider follows the entry whenever it holds a whole number it can show.
    bindLineEdit(m_e3, &BoundValues::var3);
    // Writes to the entry only when it does not already read as this number. Text the user typed,
    // and that parses to the same value, is therefore kept as typed, and the entry's handler does
    // not echo back.
    connect(m_s, &QSlider::valueChanged, this, [this](int v) {
        if (readWholeNumber(m_e3->text()) != v)
            m_e3->setText(QString::number(v));
    });
    connect(m_e3, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text that is not a whole number, or lies outside 0 to 100, leaves the slider where it
        // is. The blocker stops the slider's handler from rewriting the text the user is typing.
        if (auto v = readWholeNumber(text); v && *v >= 0 && *v <= 100 && m_s->value() != int(*v)) {
            const QSignalBlocker block(m_s);
            m_s->setValue(int(*v));
        }
    });
    // Set after both connections exist, so the change reaches the entry and, through its binding,
    // var3.
    m_s->setValue(85);
    return tab1;
}

QWidget* MainWindow::buildMoreFunctionsTab() {
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tab2"));
    auto* tabLayout = new QVBoxLayout(tab2);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto* frmB1 = region("frm_B1", kGray, tab2);
    tabLayout->addWidget(frmB1, 0);
    tabLayout->addStretch(1);
    auto* grid = new QGridLayout(frmB1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const auto west = Qt::AlignLeft | Qt::AlignVCenter;
    const auto east = Qt::AlignRight | Qt::AlignVCenter;

    grid->addWidget(caption(QStringLiteral("功能选项"), frmB1, ft1()), 0, 0, west);
    grid->addWidget(caption(QStringLiteral("算法功能选择"), frmB1, ft1()), 0, 1, west);
    grid->addWidget(caption(QStringLiteral("图像甄别与其他功能"), frmB1, ft1()), 0, 2, west);
    grid->addWidget(caption(QStringLiteral("文件筛选"), frmB1, ft1()), 0, 4, west);

    m_numberChosen = new QComboBox(frmB1);
    m_numberChosen->setObjectName(QStringLiteral("numberChosen"));
    // Items follow kMeasures order, so the stored index is a position in kMeasures.
    for (const Measure& measure : kMeasures)
        m_numberChosen->addItem(QString::fromUtf8(measure.windowText));
    m_numberChosen->setCurrentIndex(0);
    m_numberChosen->setMinimumContentsLength(16);
    connect(m_numberChosen, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_state.values.numberChosen = index; });
    grid->addWidget(m_numberChosen, 1, 1, west);

    auto* bw = colouredButton(QStringLiteral("找出路径内所有黑白图片"), kYellow, frmB1);
    m_bwButton = bw;
    bw->setObjectName(QStringLiteral("bwButton"));
    connect(bw, &QPushButton::clicked, this,
            [this] { runCommand("SearchBW", [this] { SearchBW(m_state); }); });
    grid->addWidget(bw, 1, 2, west);

    auto* c11 = new QCheckBox(QStringLiteral("go！自动执行筛选"), frmB1);
    c11->setObjectName(QStringLiteral("c11"));
    c11->setAutoFillBackground(true);
    // The box starts unchecked and writes var4_1 only when toggled; var5 below works the same way.
    connect(c11, &QCheckBox::toggled, this, [this](bool on) { m_state.values.var4_1 = on; });
    grid->addWidget(c11, 1, 4, west);
    grid->addWidget(caption(QStringLiteral("图片大小"), frmB1, ft1()), 1, 5, west);
    auto* en1 = new QLineEdit(frmB1);
    en1->setObjectName(QStringLiteral("en1"));
    en1->setFixedWidth(charsWide(en1, 22));
    bindLineEdit(en1, &BoundValues::var7);
    grid->addWidget(en1, 1, 6, east);

    auto* c01 = new QCheckBox(QStringLiteral("禁止文件夹\n穿透(仅支持\n特征码识图)"), frmB1);
    c01->setObjectName(QStringLiteral("c01"));
    c01->setAutoFillBackground(true);
    connect(c01, &QCheckBox::toggled, this, [this](bool on) { m_state.values.var5 = on; });
    // The box spans rows 2 and 3 of column 0.
    grid->addWidget(c01, 2, 0, 2, 1, west);

    auto* repeat = colouredButton(QStringLiteral("查路径内所有重复图片（纹理）"), kYellow, frmB1);
    m_repeatButton = repeat;
    repeat->setObjectName(QStringLiteral("repeatButton"));
    connect(repeat, &QPushButton::clicked, this,
            [this] { runCommand("SearchRepeat", [this] { SearchRepeat(m_state); }); });
    grid->addWidget(repeat, 2, 2, west);
    auto* filter = colouredButton(QStringLiteral("开始筛选上方表格"), kYellow, frmB1);
    filter->setObjectName(QStringLiteral("sieveButton"));
    connect(filter, &QPushButton::clicked, this, [this] { runCommand("sieve", [this] { sieve(m_state); }); });
    grid->addWidget(filter, 2, 4, east);
    grid->addWidget(caption(QStringLiteral("最小尺寸"), frmB1, ft1()), 2, 5, west);

    // Puts the left widget flush left, the optional middle one centred between two equal
    // stretches, and the right widget flush right.
    auto pairCell = [&](QWidget* leftWidget, QWidget* middle, QWidget* rightWidget) {
        auto* cell = new QWidget(frmB1);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(leftWidget, 0, west);
        h->addStretch(1);
        if (middle)
            h->addWidget(middle, 0, Qt::AlignCenter);
        h->addStretch(1);
        h->addWidget(rightWidget, 0, east);
        return cell;
    };
    auto* widthEdit = new QLineEdit;
    widthEdit->setObjectName(QStringLiteral("widthEntry"));
    widthEdit->setFixedWidth(charsWide(widthEdit, 5));
    bindLineEdit(widthEdit, &BoundValues::var8_1);
    auto* heightEdit = new QLineEdit;
    heightEdit->setObjectName(QStringLiteral("heightEntry"));
    heightEdit->setFixedWidth(charsWide(heightEdit, 5));
    bindLineEdit(heightEdit, &BoundValues::var8_2);
    // The caption has no parent until the cell's layout adopts it.
    grid->addWidget(pairCell(widthEdit, caption(QStringLiteral("（横*竖）"), nullptr, ft1()), heightEdit), 2,
                    6);

    auto* save = colouredButton(QStringLiteral("保存所有结果至【文件夹】路径下‘saveP’文件夹"), kRed, frmB1);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, [this] { runCommand("saveP", [this] { saveP(m_state); }); });
    grid->addWidget(save, 3, 2, west);
    grid->addWidget(caption(QStringLiteral("日期区间"), frmB1, ft1()), 3, 5, west);
    auto* firstDate = new QLineEdit;
    firstDate->setObjectName(QStringLiteral("firstDateEntry"));
    firstDate->setFixedWidth(charsWide(firstDate, 10));
    bindLineEdit(firstDate, &BoundValues::var9_1);
    auto* lastDate = new QLineEdit;
    lastDate->setObjectName(QStringLiteral("lastDateEntry"));
    lastDate->setFixedWidth(charsWide(lastDate, 10));
    bindLineEdit(lastDate, &BoundValues::var9_2);
    grid->addWidget(pairCell(firstDate, nullptr, lastDate), 3, 6);
    // Column 3 holds nothing and takes no room.
    grid->setColumnMinimumWidth(3, 0);
    return tab2;
}

QWidget* MainWindow::buildHelpTab() {
    auto* tab4 = new QWidget;
    tab4->setObjectName(QStringLiteral("tab4"));
    auto* tabLayout = new QVBoxLayout(tab4);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto* frmB3 = region("frm_B3", kGreen, tab4);
    tabLayout->addWidget(frmB3, 1);
    auto* panel = new QVBoxLayout(frmB3);
    panel->setContentsMargins(0, 0, 0, 0);
    m_t = new QPlainTextEdit(frmB3);
    m_t->setObjectName(QStringLiteral("t"));
    // Scrolls when the tab is too low for the twelve lines; long lines wrap.
    m_t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_t->setPlainText(helpText());
    m_t->setReadOnly(true);
    panel->addWidget(m_t);
    return tab4;
}

// A cancelled chooser returns empty text, which clears the entry; selectPath below behaves the
// same way.
void MainWindow::selectPath1() {
    m_e1->setText(dialogs::chooseFile(this, m_e1->text()));
}

void MainWindow::selectPath() {
    m_e2->setText(dialogs::chooseFolder(this, m_e2->text()));
}

// Logs the command name and the reason to stderr, then shows a message box. Nothing propagates
// into Qt's event loop.
void MainWindow::runCommand(const char* name, const std::function<void()>& command) {
    // The commands name the failures a user can meet; this is the net for the others.
    try {
        command();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s ended: %s\n", name, e.what());
        // The window's own messageBox is used here, so nothing is shown once closing has begun.
        messageBox(kTitleOops,
                   QStringLiteral("出了意外，操作没有完成：%1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        std::fprintf(stderr, "%s ended by an unknown failure\n", name);
        messageBox(kTitleOops, QStringLiteral("出了意外，操作没有完成，原因不明。"));
    }
}

void MainWindow::scanStarted() {
    // A counter rather than a flag. Starting any scan clears a pending stop, and only the last
    // scan to end clears it again.
    ++m_scans;
    m_stopRequested = false;
    updateScanButtons();
}

void MainWindow::scanEnded() {
    // The decrement happens before updateScanButtons, so the button text reflects the scans still
    // running.
    if (--m_scans == 0)
        m_stopRequested = false;
    updateScanButtons();
}

void MainWindow::requestStop() {
    // Outside a scan a stop request does nothing, so it cannot end the next scan early.
    if (m_scans > 0)
        m_stopRequested = true;
}

void MainWindow::updateScanButtons() {
    // Only the two buttons on the second tab are disabled; the start button stays enabled because
    // it now stops the scan.
    const bool running = m_scans > 0;
    m_buttonImg->setText(running ? QStringLiteral("停止") : QStringLiteral("开始搜图"));
    m_bwButton->setEnabled(!running);
    m_repeatButton->setEnabled(!running);
}

void MainWindow::placeOnScreen(const QRect& available) {
    // The layout's minimum is capped at the inside of the free area, so setMinimumSize never
    // forces the window past the screen.
    const QSize minimum = layout()->totalMinimumSize().boundedTo(available.marginsRemoved(kFrame).size());
    setMinimumSize(minimum);
    setGeometry(placedGeometry(geometry(), minimum, available));
}

void MainWindow::setStatusText(const QString& text) {
    m_label3->setText(text);
}

void MainWindow::setProgressText(const QString& text) {
    m_label4->setText(text);
}

void MainWindow::selectTab(int index) {
    m_tabControl->setCurrentIndex(index);
}

void MainWindow::messageBox(const QString& title, const QString& message) {
    // Once close has begun, messages are dropped so that no modal box opens over a closing window.
    if (m_closing)
        return;
    dialogs::messageBox(this, title, message);
}

// The first call always processes events, because the timer is not yet valid. After that, any call
// less than kEventSpacingMs after the last processing returns at once.
void MainWindow::processEvents() {
    // A scan answered from the feature cache asks after every candidate, thousands of times a
    // second; a few milliseconds apart is as live to the eye and leaves the scan its speed.
    if (m_eventsProcessed.isValid() && m_eventsProcessed.elapsed() < kEventSpacingMs)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_eventsProcessed.start();
}

void MainWindow::showPreview(Preview which, const RgbaImage& picture) {
    // The pixmap is kept in a member for each preview, so the label always has a held copy to
    // show.
    QPixmap& holder = which == Preview::Upper ? m_image11 : m_image12;
    holder = toPixmap(picture);
    (which == Preview::Upper ? m_label1 : m_label2)->setPixmap(holder);
}

namespace {
// A refusal that arrives after the request, shown by the window on its own thread.
platform::LateRefusal lateRefusal(const std::shared_ptr<MainWindow::LateRefusals>& sink,
                                  const std::filesystem::path& path, bool folder);
} // namespace

void MainWindow::openDocument(const std::filesystem::path& file) {
    // Each request gets its own callback, which holds the shared sink, the path and whether the
    // path is a folder.
    dialogs::openDocument(file, lateRefusal(m_lateRefusals, file, false));
}

void MainWindow::showFolder(const std::filesystem::path& folder) {
    dialogs::showFolder(folder, lateRefusal(m_lateRefusals, folder, true));
}

namespace {
platform::LateRefusal lateRefusal(const std::shared_ptr<MainWindow::LateRefusals>& sink,
                                  const std::filesystem::path& path, bool folder) {
    // Runs on the platform's thread. The lock keeps the destructor from clearing `window` between
    // the check and the post.
    return [sink, path, folder](platform::DesktopRefusal refusal) {
        std::lock_guard lock(sink->mutex);
        // A queued call with the window as context moves the message onto the window's thread, and
        // Qt discards it if the window is destroyed before it runs.
        if (MainWindow* w = sink->window)
            QMetaObject::invokeMethod(
                w,
                [w, path, folder, refusal] {
                    w->messageBox(kTitleOops, desktopRefusalText(path, folder, refusal));
                },
                Qt::QueuedConnection);
    };
}
} // namespace

void MainWindow::closeEvent(QCloseEvent* event) {
    // Running scans see this at their next candidate and stop; the event loop then ends.
    m_closing = true;
    // Accepting lets the window close at once; scans still running notice m_closing and stop.
    event->accept();
}

// Mirrors the view's gestures on the header's viewport: left release, left double click and right
// press. Only the right press is consumed. The left events continue to the header, so its
// sectionClicked still sorts after the preview.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_tree->horizontalHeader()->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            runCommand("treeviewClick", [this] { treeviewClick(m_state); });
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            runCommand("treeviewClick1", [this] { treeviewClick1(m_state); });
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            runCommand("treeviewClick2", [this] { treeviewClick2(m_state); });
            return true; // the right button leaves the selection alone
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vantorix
