#include "Search.h"

#include "Candidates.h"
#include "ResultRows.h"
#include "ScanLoop.h"
#include "SearchScan.h"
#include "common/Text.h"
#include "image/Picture.h"
#include "measures/Dhash.h"
#include "platform/Platform.h"
#include "results/Sieve.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>

namespace vantorix {

void runSearch(AppState& state, CandidateSource source, Scorer scorer, const QString& progressPrefix,
               const std::shared_ptr<ScanFeatures>& features, const QString& walkedFolder) {
    OrderedPipeline<Scored> pipeline(std::move(source), std::move(scorer), state.window);
    scanLoop<Scored>(
        state, pipeline, progressPrefix,
        [&state](const Candidate& c, const Scored& r) {
            // The threshold is read afresh at every comparison: moving the slider mid-scan counts.
            const long long threshold = wholeNumberOrThrow(state.values.var3);
            if (r.score >= double(threshold))
                treePrint(state.tree, roundHalfEven(r.score, 2),
                          RowSource{c.folderText, c.name, c.path, r.width, r.height}, QString());
        },
        [&state](const Candidate& c) { state.ERRORlist.append(c.pathText); });
    if (features && pipeline.finished())
        features->walkCompleted(walkedFolder);
}

namespace {

void searchByCode(AppState& state, GridSize grid, bool singleFolder) {
    const QString folder = state.values.var2;
    const Feature feature = singleFolder ? Feature::CoarseCode : Feature::FineCode;
    const ScanFeatures::Compute compute = computeCode(grid);
    const auto soughtCode = std::make_shared<const DiffCode>(
        codeOfFeature(ScanFeatures(feature, false).get(platform::toPath(state.values.var1), compute), grid));
    CandidateSource source = singleFolder ? listSource(listSingleFolder(folder)) : treeWalkSource(folder);
    auto features = std::make_shared<ScanFeatures>(feature, !singleFolder);
    runSearch(
        state, std::move(source),
        [soughtCode, grid, singleFolder, features, compute](const Candidate& c) {
            FeatureValue v = features->get(c.path, compute);
            const int d = Dhash::compCode(*soughtCode, codeOfFeature(std::move(v), grid));
            const double score = singleFolder ? scoreCoarse(d) : scoreFine(d);
            return Scored{v.width, v.height, score};
        },
        singleFolder ? kProgressSingle : kProgressWalk, singleFolder ? nullptr : features, folder);
}

} // namespace

double scoreFine(int d) {
    return (100.0 / (50.0 * 50.0)) * (2500 - d);
}

double scoreCoarse(int d) {
    return 100 - 2.38 * d;
}

void startSearch01(AppState& state) {
    searchByCode(state, kGridCoarse, true);
}

void startSearch0(AppState& state) {
    searchByCode(state, kGridFine, false);
}

void showPic1(AppState& state) {
    const Picture p = Picture::open(platform::toPath(state.values.var1));
    state.window.showPreview(Preview::Upper, resize(p, 250, 165));
}

void showPic2(AppState& state, const std::filesystem::path& path) {
    const Picture p = Picture::open(path);
    state.window.showPreview(Preview::Lower, resize(p, 250, 165));
}

QString elapsedText(double seconds) {
    return QStringLiteral("耗时") + numberText(roundHalfEven(seconds, 3)) + QStringLiteral("秒");
}

double wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void runFolderScan(AppState& state, void (*body)(AppState&)) {
    Window& w = state.window;
    if (state.values.var2.isEmpty()) {
        w.messageBox(kTitleOops, QStringLiteral("用此功能，【文件夹】的路径请完整填写"));
        w.selectTab(0);
        return;
    }
    if (const auto problem = folderProblem(state.values.var2)) {
        w.messageBox(kTitleOops, *problem);
        return;
    }
    ScanSession session(w);
    w.setStatusText(QStringLiteral("正在处理……"));
    delButton(state.tree);
    const double started = wallClock();
    body(state);
    const double elapsed = wallClock() - started;
    w.setStatusText(endOfScanText(elapsed, session.end()));
}

QString endOfScanText(double seconds, bool stopped) {
    return (stopped ? QStringLiteral("已停止，") : QString()) + elapsedText(seconds);
}

std::optional<QString> folderProblem(const QString& folderText) {
    namespace fs = std::filesystem;
    const fs::path folder = platform::toPath(folderText);
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (!fs::exists(st)) {
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            return QStringLiteral("【文件夹】无法打开（%1）：%2").arg(errorReasonText(ec), folderText);
        return QStringLiteral("【文件夹】不存在：%1").arg(folderText);
    }
    if (!fs::is_directory(st))
        return QStringLiteral("【文件夹】不是文件夹，而是一个文件：%1").arg(folderText);
    const fs::directory_iterator listing(folder, ec);
    if (ec)
        return QStringLiteral("【文件夹】无法打开（%1）：%2").arg(errorReasonText(ec), folderText);
    return std::nullopt;
}

std::optional<QString> soughtPictureProblem(const QString& pictureText) {
    namespace fs = std::filesystem;
    const fs::path picture = platform::toPath(pictureText);
    std::error_code ec;
    const fs::file_status st = fs::status(picture, ec);
    if (!fs::exists(st)) {
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            return QStringLiteral("【所寻图片】无法读取（%1）：%2").arg(errorReasonText(ec), pictureText);
        return QStringLiteral("【所寻图片】不存在：%1").arg(pictureText);
    }
    if (fs::is_directory(st))
        return QStringLiteral("【所寻图片】是一个文件夹，不是图片：%1").arg(pictureText);
    try {
        Picture::open(picture);
    } catch (...) {
        // Only a regular file is tried for reading: opening a pipe would wait for a writer.
        if (!fs::is_regular_file(st))
            return QStringLiteral("【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！");
        std::ifstream in(picture, std::ios::binary);
        if (!in)
            return QStringLiteral("【所寻图片】无法读取（%1）：%2")
                .arg(errorReasonText(std::error_code(errno, std::generic_category())), pictureText);
        return QStringLiteral("【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！");
    }
    return std::nullopt;
}

ScanSession::ScanSession(Window& window) : m_window(window) {
    m_window.scanStarted();
}

ScanSession::~ScanSession() {
    end();
}

bool ScanSession::end() {
    if (m_running) {
        m_stopped = m_window.stopRequested() && !m_window.closing();
        m_running = false;
        m_window.scanEnded();
    }
    return m_stopped;
}

void start(AppState& state) {
    BoundValues& v = state.values;
    Window& w = state.window;
    if (v.var1.isEmpty() || v.var2.isEmpty()) {
        w.messageBox(kTitleOops, QStringLiteral("用此功能，【图片】以及【文件夹】的路径请完整填写"));
        w.selectTab(0);
        return;
    }
    if (const auto problem = soughtPictureProblem(v.var1)) {
        w.messageBox(kTitleOops, *problem);
        return;
    }
    if (const auto problem = folderProblem(v.var2)) {
        w.messageBox(kTitleOops, *problem);
        return;
    }
    // A threshold that is not a whole number from 0 to 100 would fail every candidate or
    // list nothing; refuse it up front.
    if (const auto t = readWholeNumber(v.var3); !t || *t < 0 || *t > 100) {
        w.messageBox(kTitleOops, QStringLiteral("【相似程度】请填写整数（0到100）"));
        return;
    }
    // The upper preview decodes the whole picture: a picture whose header reads but whose
    // pixels do not is refused here, before anything changes.
    RgbaImage soughtPreview;
    try {
        soughtPreview = resize(Picture::open(platform::toPath(v.var1)), 250, 165);
    } catch (...) {
        w.messageBox(kTitleOops,
                     QStringLiteral("【所寻图片】无法解码，文件可能已损坏或不完整：%1").arg(v.var1));
        return;
    }
    ScanSession session(w);
    w.setStatusText(QStringLiteral("正在处理……"));
    delButton(state.tree);
    state.ERRORlist.clear();
    w.showPreview(Preview::Upper, soughtPreview);

    const double started = wallClock();
    switch (v.numberChosen) {
    case 0:
        if (v.var5)
            startSearch01(state);
        else
            startSearch0(state);
        break;
    case 1:
        startSearch1(state);
        break;
    case 2:
        startSearch2(state);
        break;
    case 3:
        startSearch3(state);
        break;
    default:
        break;
    }
    const double elapsed = wallClock() - started;
    w.setStatusText(endOfScanText(elapsed, session.end()));

    if (v.var4_1)
        sieve(state);
    if (!state.ERRORlist.isEmpty())
        w.messageBox(QStringLiteral("有些后缀名与实际格式不符的无法处理的图片"),
                     state.ERRORlist.join(QLatin1Char('\n')));
}

} // namespace vantorix
