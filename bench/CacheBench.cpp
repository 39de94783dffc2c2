// Times the feature cache: a tree of 100,000 hard links to the corpus's photographs, in
// folders of 500, searched by the command-line program once and then again, each scan
// repeated from the cache, and the window's own scan loop on the warm cache; beside them a
// cold scan of the corpus against the same scan without the cache, and the cache's size.
// Goals: repeat search from the command line under 1 s, in the window under 2 s; the other
// repeat scans under 3 s each; a cold scan within 5 % of the scan without the cache.
//
//   cache_bench CORPUS_FOLDER WORK_FOLDER [SOUGHT_PICTURE [--window-only]]
//
// WORK_FOLDER must be on the corpus's file system (hard links); it receives the link tree
// (made once), the cache (XDG_CACHE_HOME points there, never at the user's own) and the
// window's start-up files.
#include "app/MainWindow.h"
#include "cache/FeatureCache.h"
#include "commands/Commands.h"
#include "image/Picture.h"
#include "platform/Platform.h"
#include "scans/Enumeration.h"
#include "scans/Search.h"
#include "scans/WorkerPool.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace vantorix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLinks = 100000;
constexpr int kPerFolder = 500;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// User and system seconds of the programs this one started and waited for.
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// User and system seconds of this process, all its threads.
double selfCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = 0;
    double cpu = 0; // user + system: what the run cost, whatever else the machine was doing
    QByteArray out;
    QByteArray err;
};

// One run of the command-line program, timed from start to exit.
Run cli(const QStringList& arguments) {
    QProcess p;
    const double cpu0 = childCpuSeconds();
    const auto t0 = Clock::now();
    p.start(QStringLiteral(VANTORIX_CLI_BINARY), arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "vantorix-cli %s failed: %s\n", arguments.join(' ').toLocal8Bit().constData(),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    Run r;
    r.seconds = seconds(t0, Clock::now());
    r.cpu = childCpuSeconds() - cpu0;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

std::uintmax_t sizeOr0(const fs::path& file) {
    std::error_code ec;
    const auto n = fs::file_size(file, ec);
    return ec ? 0 : n;
}

void makeLinks(const std::vector<fs::path>& corpus, const fs::path& tree) {
    if (fs::exists(tree / ".complete"))
        return;
    fs::remove_all(tree);
    for (int i = 0; i < kLinks; ++i) {
        const fs::path folder = tree / ("d" + std::to_string(i / kPerFolder));
        if (i % kPerFolder == 0)
            fs::create_directories(folder);
        const fs::path& target = corpus[std::size_t(i) % corpus.size()];
        fs::create_hard_link(target, folder / ("l" + std::to_string(i) + target.extension().string()));
    }
    std::ofstream(tree / ".complete");
}

std::string cpuNote(const Run& r) {
    char text[64];
    std::snprintf(text, sizeof text, "cpu %.2f s", r.cpu);
    return text;
}

struct Line {
    std::string name;
    double seconds;
    double goal; // 0: none
    std::string note;
};

// Each result as soon as it is known; the table follows at the end.
void progress(const Line& l) {
    std::printf("  %-36s %8.3f s %s\n", l.name.c_str(), l.seconds, l.note.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER WORK_FOLDER [SOUGHT_PICTURE]\n", argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[2]);
    fs::create_directories(work / "cache");
    fs::create_directories(work / "window");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((work / "cache").string()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    initImageLibrary(argv[0]);
    int status = 0;
    {
        QApplication app(argc, argv);
        const QString corpusText = QString::fromLocal8Bit(argv[1]);
        std::vector<fs::path> corpus;
        for (TreeWalk walk(corpusText); auto c = walk.next();)
            corpus.push_back(c->path);
        if (corpus.empty()) {
            std::fprintf(stderr, "no candidates under %s\n", argv[1]);
            return 1;
        }
        struct stat a {
        }, b{};
        if (::stat(corpus.front().c_str(), &a) != 0 || ::stat(work.c_str(), &b) != 0 ||
            a.st_dev != b.st_dev) {
            std::fprintf(stderr, "%s is not on the corpus's file system: hard links cannot reach it\n",
                         argv[2]);
            return 2;
        }
        const QString sought = argc > 3 ? QString::fromLocal8Bit(argv[3]) : platform::toText(corpus.front());
        // The window's loop alone, on the cache a full run left (for profiling it).
        const bool windowOnly = argc > 4 && std::string(argv[4]) == "--window-only";
        const fs::path tree = work / "links";
        const auto t0 = Clock::now();
        makeLinks(corpus, tree);
        const QString treeText = platform::toText(tree);
        std::printf(
            "corpus: %zu pictures; tree: %d hard links in folders of %d (ready in %.1f s); sought %s\n",
            corpus.size(), kLinks, kPerFolder, seconds(t0, Clock::now()), sought.toLocal8Bit().constData());
        const fs::path cacheFolder = work / "cache" / "vantorix";
        const auto dropCache = [&] { fs::remove_all(cacheFolder); };

        std::vector<Line> lines;
        const auto add = [&](Line l) {
            progress(l);
            lines.push_back(std::move(l));
        };
        bool allSame = true;
        const auto same = [&](const Run& x, const Run& y, const char* what) {
            if (x.out != y.out) {
                allSame = false;
                std::printf("  rows differ: %s\n", what);
            }
        };

        if (!windowOnly) {
            // A cold scan against the same scan without the cache, on the corpus itself: every
            // picture decoded either way; the cache adds its lookups and writes. Alternated and
            // repeated, the best of each kept, so the page cache and the clock treat both alike.
            const QStringList corpusSearch{QStringLiteral("search"), sought, corpusText};
            double none = 1e9, cold = 1e9, noneCpu = 1e9, coldCpu = 1e9;
            Run noneRun, coldRun;
            for (int round = 0; round < 2; ++round) {
                noneRun = cli(corpusSearch + QStringList{QStringLiteral("--no-cache")});
                none = std::min(none, noneRun.seconds);
                noneCpu = std::min(noneCpu, noneRun.cpu);
                dropCache();
                coldRun = cli(corpusSearch);
                cold = std::min(cold, coldRun.seconds);
                coldCpu = std::min(coldCpu, coldRun.cpu);
            }
            same(noneRun, coldRun, "corpus, cold against no cache");
            add({"corpus dhash, no cache", none, 0, cpuNote(Run{0, noneCpu, {}, {}})});
            char ratio[64];
            std::snprintf(ratio, sizeof ratio, "%+.1f %% against no cache; cpu %.2f s, %+.1f %%",
                          (cold / none - 1) * 100, coldCpu, (coldCpu / noneCpu - 1) * 100);
            add({"corpus dhash, cold cache", cold, none * 1.05, ratio});

            // The tree: first search on an empty cache, then again.
            dropCache();
            const QStringList treeSearch{QStringLiteral("search"), sought, treeText};
            const Run first = cli(treeSearch);
            const Run repeat = cli(treeSearch);
            same(first, repeat, "tree, first against repeat");
            add({"tree dhash, first search", first.seconds, 0, cpuNote(first)});
            add({"tree dhash, repeat (command line)", repeat.seconds, 1.0, cpuNote(repeat)});
        }

        // The window's own scan loop on the warm cache, timed by its own status label.
        {
            QDir::setCurrent(platform::toText(work / "window"));
            writeBuiltinFiles();
            // As the program's main does: the per-user cache, here under WORK_FOLDER.
            setActiveCache(FeatureCache::open(FeatureCache::defaultFolder()));
            MainWindow window(QDate::currentDate());
            window.show();
            // Shown and painted before the user can press the button, as in the program.
            for (const auto shown = Clock::now(); seconds(shown, Clock::now()) < 1.0;)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            AppState& state = window.state();
            state.values.var1 = sought;
            state.values.var2 = treeText;
            const auto w0 = Clock::now();
            const double cpu0 = selfCpuSeconds();
            start(state);
            const double whole = seconds(w0, Clock::now());
            const double cpu = selfCpuSeconds() - cpu0;
            const QString statusText = window.findChild<QLabel*>(QStringLiteral("label3"))->text();
            const double scan = statusText.mid(2, statusText.size() - 3).toDouble();
            add({"tree dhash, repeat (window scan)", scan, 2.0,
                 "whole command " + std::to_string(whole).substr(0, 5) + " s, cpu " +
                     std::to_string(cpu).substr(0, 5) + " s, rows " + std::to_string(state.tree.size())});
            window.close();
            setActiveCache(nullptr);
        }

        if (!windowOnly) {
            struct Other {
                const char* name;
                QStringList arguments;
            };
            const Other others[] = {
                {"histogram",
                 {QStringLiteral("search"), sought, treeText, QStringLiteral("--measure"),
                  QStringLiteral("histogram")}},
                {"colour",
                 {QStringLiteral("search"), sought, treeText, QStringLiteral("--measure"),
                  QStringLiteral("colour")}},
                {"black and white", {QStringLiteral("bw"), treeText}},
                {"duplicates", {QStringLiteral("duplicates"), treeText}},
            };
            for (const Other& o : others) {
                const Run firstRun = cli(o.arguments);
                const Run again = cli(o.arguments);
                same(firstRun, again, o.name);
                add({std::string("tree ") + o.name + ", first", firstRun.seconds, 0, ""});
                add({std::string("tree ") + o.name + ", repeat", again.seconds, 3.0,
                     std::to_string(again.out.count('\n')) + " rows"});
            }
        }

        std::printf("\n%-36s %9s %9s\n", "run", "seconds", "goal");
        bool met = allSame;
        for (const Line& l : lines) {
            const bool ok = l.goal == 0 || l.seconds <= l.goal;
            met = met && ok;
            if (l.goal > 0)
                std::printf("%-36s %9.3f %9.3f  %s%s\n", l.name.c_str(), l.seconds, l.goal, l.note.c_str(),
                            ok ? "" : "  <- goal missed");
            else
                std::printf("%-36s %9.3f %9s  %s\n", l.name.c_str(), l.seconds, "-", l.note.c_str());
        }
        std::set<std::pair<dev_t, ino_t>> inodes;
        for (const fs::path& p : corpus) {
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0)
                inodes.emplace(st.st_dev, st.st_ino);
        }
        const fs::path file = cacheFolder / FeatureCache::kFileName;
        const std::uintmax_t bytes = sizeOr0(file) + sizeOr0(fs::path(file).concat("-wal"));
        std::printf("\ncache file: %.1f MB for %zu pictures with every feature: %.0f bytes per picture\n",
                    double(bytes) / 1e6, inodes.size(), double(bytes) / double(inodes.size()));
        std::printf("%s\n", met ? "all goals met, same rows everywhere" : "some goals missed or rows differ");
    }
    WorkerPool::instance().shutdown();
    shutdownImageLibrary();
    return status;
}
