// Times every scan through the very commands the window runs (no window: a recording
// stand-in), and, in the same run, the decode limit of this machine: every picture decoded at
// full size (JPEGs by libjpeg-turbo in strips, the rest by the image library), on two threads,
// nothing else. The measures decode every picture at full size, so no scan can beat it.
// Goals: the ratio (or, without a limit, pictures per second), at most 100 ms between two
// event-processing calls, under 300 MB peak memory (also over 10,000 linked candidates).
//
//   scan_bench CORPUS_FOLDER [SOUGHT_PICTURE]
#include "commands/Commands.h"
#include "common/AppState.h"
#include "image/Picture.h"
#include "platform/Platform.h"
#include "results/Sorting.h"
#include "scans/Candidates.h"
#include "scans/Enumeration.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "scans/WorkerPool.h"

#include <QCoreApplication>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <turbojpeg.h>
// clang-format on
#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace vantorix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Peak resident memory since the last reset, in MB.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Times the scans as the window's own clock does: from the end of the command's set-up
// (the status "正在处理……", the upper preview) to the elapsed-time text. The preview of the
// sought picture is a fixed cost per command, not per candidate.
class BenchWindow : public Window {
  public:
    void setStatusText(const QString& text) override {
        if (text.startsWith(QStringLiteral("耗时")))
            m_scanSeconds += seconds(m_scanStart, Clock::now());
        else
            m_scanStart = Clock::now();
    }
    void setProgressText(const QString&) override {}
    void selectTab(int) override {}
    void messageBox(const QString&, const QString&) override {}
    void processEvents() override {
        const auto now = Clock::now();
        if (m_started)
            m_longestGap = std::max(m_longestGap, seconds(m_last, now));
        m_last = now;
        m_started = true;
    }
    bool closing() const override { return false; }
    void showPreview(Preview which, const RgbaImage&) override {
        if (which == Preview::Upper)
            m_scanStart = Clock::now();
    }
    void openDocument(const fs::path&) override {}
    void showFolder(const fs::path&) override {}

    void begin() {
        m_started = false;
        m_longestGap = 0;
        m_scanSeconds = 0;
    }
    double scanSeconds() const { return m_scanSeconds; }
    double longestGapMs() const { return m_longestGap * 1000; }

  private:
    bool m_started = false;
    Clock::time_point m_last;
    double m_longestGap = 0;
    Clock::time_point m_scanStart;
    double m_scanSeconds = 0;
};

struct Corpus {
    std::vector<fs::path> files;
    int jpegs = 0;
};

Corpus candidates(const QString& root) {
    Corpus c;
    TreeWalk walk(root);
    while (auto cand = walk.next()) {
        c.files.push_back(cand->path);
        std::ifstream in(cand->path, std::ios::binary);
        unsigned char m[2] = {};
        in.read(reinterpret_cast<char*>(m), 2);
        c.jpegs += m[0] == 0xFF && m[1] == 0xD8;
    }
    return c;
}

// A JPEG decoded at full size to RGBA in strips of 16 rows, the pixels dropped: the decoder's
// own cost, without writing a whole frame to memory.
void decodeJpegOnly(const std::string& data, std::vector<unsigned char>& strip) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    // Benchmark files are whole pictures; a damaged one would end the run here.
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    strip.resize(std::size_t(info.output_width) * 4 * 16);
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i)
        rows[i] = strip.data() + std::size_t(i) * info.output_width * 4;
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows, 16);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// Decodes every file at full size on `threads` threads, doing nothing else: JPEGs into a whole
// frame with TurboJPEG, or (`strips`) in strips, never holding the frame as the scans do; the
// rest by the image library into memory.
double decodeLimit(const std::vector<fs::path>& files, int threads, bool strips) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        tjhandle tj = tjInitDecompress();
        std::vector<unsigned char> strip;
        std::string data;
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            std::ifstream in(files[i], std::ios::binary | std::ios::ate);
            data.resize(std::size_t(std::max<std::streamoff>(0, in.tellg())));
            in.seekg(0);
            in.read(data.data(), std::streamsize(data.size()));
            const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
            int w = 0, h = 0, sub = 0, cs = 0;
            if (data.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 && strips) {
                decodeJpegOnly(data, strip);
            } else if (data.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
                       tjDecompressHeader3(tj, bytes, data.size(), &w, &h, &sub, &cs) == 0) {
                strip.resize(std::size_t(w) * std::size_t(h) * 4);
                tjDecompress2(tj, bytes, data.size(), strip.data(), w, 0, h, TJPF_RGBA, 0);
            } else {
                try {
                    vips::VImage im = vips::VImage::new_from_buffer(
                        data.data(), data.size(), "",
                        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
                    std::size_t size = 0;
                    g_free(im.write_to_memory(&size));
                } catch (const vips::VError&) {
                }
            }
        }
        tjDestroy(tj);
    };
    const auto t0 = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
    return double(files.size()) / seconds(t0, Clock::now());
}

struct Row {
    const char* name;
    double perSecond;        // over the scans alone, as the window's elapsed time counts
    double perSecondCommand; // over the whole commands, previews included
    double limit;            // 0: no decode limit applies
    double stripLimit;       // the same decode in strips
    double goal;             // ratio to the limit, or pictures per second when there is no limit
    double peakMb;
    double gapMs;
    int rows;
};

} // namespace

int main(int argc, char** argv) {
    initImageLibrary(argv[0]);
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [SOUGHT_PICTURE]\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const Corpus corpus = candidates(root);
    if (corpus.files.empty()) {
        std::fprintf(stderr, "no candidates under %s\n", argv[1]);
        return 1;
    }
    const fs::path sought = argc > 2 ? fs::path(argv[2]) : corpus.files.front();
    const int threads = WorkerPool::instance().threadCount();
    std::printf("corpus: %zu candidates (%d JPEG), sought picture %s, %d worker threads\n",
                corpus.files.size(), corpus.jpegs, sought.c_str(), threads);

    // Warm the page cache so every run reads from memory alike.
    decodeLimit(corpus.files, threads, true);

    BenchWindow window;
    AppState state(window);
    state.values.var1 = platform::toText(sought);
    state.values.var2 = root;
    state.values.var3 = "0"; // list every candidate: the table's cost is part of the scan

    const auto timeCommand = [&](const char* name, const std::function<void()>& command,
                                 std::pair<double, double> limit, double goal, std::size_t count) {
        window.begin();
        resetPeakMemory();
        const auto t0 = Clock::now();
        command();
        const double whole = seconds(t0, Clock::now());
        return Row{name,
                   double(count) / window.scanSeconds(),
                   double(count) / whole,
                   limit.first,
                   limit.second,
                   goal,
                   peakMemoryMb(),
                   window.longestGapMs(),
                   state.tree.size()};
    };

    std::vector<Row> rows;
    const auto search = [&](int choice, bool single) {
        return [&, choice, single] {
            state.values.numberChosen = choice;
            state.values.var5 = single;
            start(state);
        };
    };
    // The limit is taken again before each scan, so that both see the machine alike.
    const auto limitOf = [](const std::vector<fs::path>& files) {
        return std::pair{decodeLimit(files, 2, false), decodeLimit(files, 2, true)};
    };
    const auto limit = [&] { return limitOf(corpus.files); };
    auto l = limit();
    rows.push_back(timeCommand("feature code 51x50", search(0, false), l, 0.85, corpus.files.size()));
    l = limit();
    rows.push_back(timeCommand("histogram 256x256", search(1, false), l, 0.8, corpus.files.size()));
    l = limit();
    rows.push_back(timeCommand("dominant colour 200", search(2, false), l, 0.8, corpus.files.size()));
    rows.push_back(timeCommand("file name", search(3, false), {0, 0}, 2000, corpus.files.size()));
    l = limit();
    rows.push_back(timeCommand(
        "black and white 100", [&] { SearchBW(state); }, l, 0.85, corpus.files.size()));
    l = limit();
    rows.push_back(timeCommand(
        "duplicates 7x6", [&] { SearchRepeat(state); }, l, 0.85, corpus.files.size()));

    // Memory with 10,000 candidates: a folder tree of links to the corpus's pictures, 500 to
    // a folder. One of its folders also serves the single-folder scan: the corpus's own
    // folders hold a few dozen pictures, too few to measure a rate.
    const fs::path many = fs::path(argv[1]).parent_path() / "corpus-10000-links";
    if (!fs::exists(many / ".complete")) {
        fs::remove_all(many);
        for (std::size_t i = 0; i < 10000; ++i) {
            const fs::path dir = many / std::string("d").append(std::to_string(i / 500));
            fs::create_directories(dir);
            const fs::path& target = corpus.files[i % corpus.files.size()];
            fs::create_symlink(
                fs::absolute(target),
                dir / std::string("l").append(std::to_string(i)).append(target.extension().string()));
        }
        std::ofstream(many / ".complete");
    }
    const fs::path oneFolder = many / "d0";
    std::vector<fs::path> folderFiles;
    for (const Candidate& c : listSingleFolder(platform::toText(oneFolder)))
        folderFiles.push_back(c.path);
    const auto limitSingle = limitOf(folderFiles);
    state.values.var2 = platform::toText(oneFolder);
    rows.push_back(
        timeCommand("feature code 7x6, one folder", search(0, true), limitSingle, 0.85, folderFiles.size()));

    state.values.var2 = platform::toText(many);
    rows.push_back(timeCommand("feature code 51x50, 10000 links", search(0, false), {0, 0}, 0, 10000));

    // The table with 100,000 rows: filled, sorted by a number and by a text, emptied.
    {
        BenchWindow idle;
        AppState big(idle);
        const auto t0 = Clock::now();
        for (int i = 0; i < 100000; ++i) {
            ResultRow row;
            row.texts = {QString::number((i * 7919) % 10000 / 100.0),
                         QStringLiteral("/photos/set%1").arg(i % 97),
                         QStringLiteral("p%1").arg(i),
                         QStringLiteral(".jpg"),
                         QString::number(i % 5000 + 0.5),
                         QStringLiteral("1920*1080"),
                         QStringLiteral("2026-12-17 10:00:00"),
                         QString()};
            big.tree.append(std::move(row));
        }
        const auto t1 = Clock::now();
        treeview_sort_column2(big, 'a', false);
        const auto t2 = Clock::now();
        treeview_sort_column1(big, 'c', true);
        const auto t3 = Clock::now();
        big.tree.clear();
        const auto t4 = Clock::now();
        std::printf("\ntable of 100000 rows: append %.0f ms, numeric sort %.0f ms, text sort %.0f ms, clear "
                    "%.0f ms\n",
                    seconds(t0, t1) * 1000, seconds(t1, t2) * 1000, seconds(t2, t3) * 1000,
                    seconds(t3, t4) * 1000);
    }

    // The goal is judged against the whole-frame decode; the ratio to the strip decode, the
    // decoder's bare cost, is shown beside it.
    std::printf("\n%-32s %8s %8s %8s %7s %8s %7s %6s %8s %7s %6s\n", "scan", "pics/s", "cmd/s", "limit/s",
                "ratio", "strip/s", "ratio", "goal", "peak MB", "gap ms", "rows");
    bool allMet = true;
    for (const auto& r : rows) {
        const double ratio = r.limit > 0 ? r.perSecond / r.limit : 0;
        const bool met =
            (r.limit > 0 ? ratio >= r.goal : r.perSecond >= r.goal) && r.gapMs <= 100 && r.peakMb < 300;
        allMet = allMet && met;
        if (r.limit > 0)
            std::printf("%-32s %8.1f %8.1f %8.1f %7.2f %8.1f %7.2f %6.2f %8.1f %7.1f %6d %s\n", r.name,
                        r.perSecond, r.perSecondCommand, r.limit, ratio, r.stripLimit,
                        r.perSecond / r.stripLimit, r.goal, r.peakMb, r.gapMs, r.rows,
                        met ? "" : "  <- goal missed");
        else
            std::printf("%-32s %8.1f %8.1f %8s %7s %8s %7s %6.0f %8.1f %7.1f %6d %s\n", r.name, r.perSecond,
                        r.perSecondCommand, "-", "-", "-", "-", r.goal, r.peakMb, r.gapMs, r.rows,
                        met ? "" : "  <- goal missed");
    }
    std::printf("\n%s\n", allMet ? "all goals met" : "some goals missed");
    WorkerPool::instance().shutdown();
    shutdownImageLibrary();
    return 0;
}
