// Every scan through the feature cache: cold, warm and without it, a user sees the same.
#include "cache/FeatureCache.h"
#include "commands/Commands.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "scans/ResultRows.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "scans/WorkerPool.h"
#include "support/CacheWarnings.h"
#include "support/Fixtures.h"
#include "support/ScanOutcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// Makes `cache` the scans' cache for one scope.
class ActiveCache {
  public:
    explicit ActiveCache(std::shared_ptr<FeatureCache> cache) { setActiveCache(std::move(cache)); }
    ~ActiveCache() { setActiveCache(nullptr); }
    ActiveCache(const ActiveCache&) = delete;
    ActiveCache& operator=(const ActiveCache&) = delete;
};

using QuietWarnings = test::CacheWarningCapture;
using test::expectSameOutcome;
using test::kScans;
using test::Outcome;
using test::ScanCase;

Outcome runScan(const ScanCase& scan, const QString& sought, const QString& folder,
                const std::shared_ptr<FeatureCache>& cache) {
    ActiveCache active(cache);
    Outcome out = test::runScan(scan, sought, folder);
    if (cache)
        cache->flush();
    // Joins the workers, so none still holds the cache when the test goes on with its file.
    WorkerPool::instance().setThreadCount(WorkerPool::instance().threadCount());
    return out;
}

// A folder of pictures with every kind of failure mixed in (see makeHostileTree), twins and
// grey pictures, and the sought picture beside it.
class CachedScan : public ::testing::TestWithParam<ScanCase> {
  protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        fs::create_directories(tree());
        test::makeHostileTree(tree(), platform::toText(tree()));
        test::writeMixedPictures(tree(), 12, false);
        test::writeImage(test::photoLike(80, 60, 1), *dir / "sought.png", "png");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static fs::path tree() { return *dir / "tree"; }
    static QString sought() { return platform::toText(*dir / "sought.png"); }

    static test::TempDir* dir;
};

test::TempDir* CachedScan::dir = nullptr;

TEST_P(CachedScan, ColdWarmAndNoCacheLookAlike) {
    const test::TempDir cacheHome;
    QuietWarnings warnings;
    const Outcome none = runScan(GetParam(), sought(), platform::toText(tree()), nullptr);

    auto cache = FeatureCache::open(cacheHome / "cache");
    ASSERT_TRUE(cache);
    const Outcome cold = runScan(GetParam(), sought(), platform::toText(tree()), cache);
    const auto afterCold = cache->counters();
    EXPECT_GT(afterCold.stored, 0u);
    const Outcome warm = runScan(GetParam(), sought(), platform::toText(tree()), cache);
    const auto afterWarm = cache->counters();

    expectSameOutcome(none, cold);
    expectSameOutcome(none, warm);
    // The warm scan read every regular file from the cache, failures included.
    EXPECT_EQ(afterWarm.misses, afterCold.misses);
    EXPECT_GT(afterWarm.hits, afterCold.hits);
    EXPECT_EQ(afterWarm.stored, afterCold.stored);
    EXPECT_FALSE(none.rows.empty());
    EXPECT_FALSE(none.diagnostics.isEmpty());
    EXPECT_TRUE(warnings.lines.isEmpty()) << warnings.lines.join('\n').toStdString();
}

TEST_P(CachedScan, ADamagedOrMissingCacheChangesNothingButTime) {
    const test::TempDir cacheHome;
    QuietWarnings warnings;
    const Outcome none = runScan(GetParam(), sought(), platform::toText(tree()), nullptr);
    runScan(GetParam(), sought(), platform::toText(tree()), FeatureCache::open(cacheHome / "cache"));

    const fs::path file = cacheHome / "cache" / FeatureCache::kFileName;
    test::writeText(file, std::string(std::size_t(fs::file_size(file)), 'x'));
    expectSameOutcome(none, runScan(GetParam(), sought(), platform::toText(tree()),
                                    FeatureCache::open(cacheHome / "cache")));
    EXPECT_EQ(warnings.lines.size(), 1);

    fs::remove_all(cacheHome / "cache");
    test::writeText(cacheHome / "cache", "in the way");
    expectSameOutcome(none, runScan(GetParam(), sought(), platform::toText(tree()),
                                    FeatureCache::open(cacheHome / "cache")));
    EXPECT_EQ(warnings.lines.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryScan, CachedScan, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& p) { return p.param.name; });

// Files that change, move or have a second name between two scans.
class CacheAndFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root / "sub");
        test::writeImage(test::photoLike(120, 90, 1), root / "a.png", "png");
        test::writeImage(test::photoLike(120, 90, 2), root / "sub" / "b.jpg", "jpg");
        test::writeImage(test::photoLike(120, 90, 1), dir / "sought.png", "png");
        cache = FeatureCache::open(dir / "cache");
        ASSERT_TRUE(cache);
    }

    // A dhash search of the whole tree listing every candidate.
    Outcome search() {
        return runScan(kScans[1], platform::toText(dir / "sought.png"), platform::toText(root), cache);
    }
    Outcome searchWithoutCache() {
        return runScan(kScans[1], platform::toText(dir / "sought.png"), platform::toText(root), nullptr);
    }

    test::TempDir dir;
    fs::path root = dir / "root";
    std::shared_ptr<FeatureCache> cache;
};

TEST_F(CacheAndFiles, AFileReplacedInPlaceIsMeasuredAnew) {
    const Outcome before = search();
    ASSERT_EQ(before.rows.size(), 2u);
    EXPECT_EQ(before.rows[0].texts[0], "100.0");
    // New content under the same name.
    test::writeImage(test::photoLike(120, 90, 7), root / "a.png", "png");
    const auto misses = cache->counters().misses;
    const Outcome after = search();
    EXPECT_GT(cache->counters().misses, misses);
    expectSameOutcome(after, searchWithoutCache());
    EXPECT_NE(after.rows[0].texts[0], "100.0");
}

TEST_F(CacheAndFiles, RenamedAndMovedFilesAndHardLinksKeepTheirEntry) {
    search();
    fs::rename(root / "sub", root / "renamed");
    fs::rename(root / "a.png", root / "renamed" / "moved.png");
    std::error_code ec;
    fs::create_hard_link(root / "renamed" / "moved.png", root / "link.png", ec);
    if (ec)
        GTEST_SKIP() << "no hard links here: " << ec.message();
    const auto before = cache->counters();
    const Outcome after = search();
    // The sought picture and three candidates, all read from the cache: nothing decoded.
    EXPECT_EQ(cache->counters().misses, before.misses);
    EXPECT_EQ(cache->counters().hits, before.hits + 4);
    expectSameOutcome(after, searchWithoutCache());
    ASSERT_EQ(after.rows.size(), 3u);
}

TEST_F(CacheAndFiles, ACompletedWalkForgetsFilesItNoLongerFinds) {
    search();
    fs::remove(root / "sub" / "b.jpg");
    search();
    cache->flush();
    EXPECT_EQ(cache->counters().pruned, 1u);
    // The sought picture lies outside the scanned folder and keeps its entry.
    const auto hits = cache->counters().hits;
    search();
    EXPECT_EQ(cache->counters().hits, hits + 2);
}

// The duplicate scan lists each picture with its header read again after grouping: a
// picture changed or removed since it was coded must not be listed as it was.
TEST_F(CacheAndFiles, DuplicatesSeeAPictureChangedOrRemovedAfterItWasCoded) {
    const fs::path folder = dir / "dups";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i)
        test::writeImage(test::photoLike(120, 90, 1), folder / ("c" + std::to_string(i) + ".png"), "png");
    // While the last candidate is counted (every one is coded by then), `change` runs once.
    const auto duplicates = [&](const std::shared_ptr<FeatureCache>& with,
                                const std::function<void()>& change) {
        ActiveCache active(with);
        test::FakeWindow window;
        AppState state{window};
        state.values.var2 = platform::toText(folder);
        window.onProcessEvents = [&window, change, done = false]() mutable {
            if (!done && window.progress == "已处理3张") {
                done = true;
                change();
            }
        };
        SearchRepeat(state);
        std::vector<ResultRow> rows;
        for (int r = 0; r < state.tree.size(); ++r)
            rows.push_back(state.tree.row(r));
        return rows;
    };
    const fs::path first = test::walkOrder(platform::toText(folder)).front().path;
    const auto bigger = [&] { test::writeImage(test::photoLike(240, 180, 1), first, "png"); };
    const auto restore = [&] { test::writeImage(test::photoLike(120, 90, 1), first, "png"); };
    for (const std::shared_ptr<FeatureCache>& with : {cache, std::shared_ptr<FeatureCache>()}) {
        SCOPED_TRACE(with ? "cache" : "no cache");
        duplicates(with, [] {}); // the cache knows every picture now
        const std::vector<ResultRow> rows = duplicates(with, bigger);
        ASSERT_EQ(rows.size(), 3u);
        const auto changed =
            std::find_if(rows.begin(), rows.end(), [&](const ResultRow& r) { return r.file == first; });
        ASSERT_NE(changed, rows.end());
        EXPECT_EQ(changed->dimensions(), "240*180");
        EXPECT_EQ(changed->sizeKb(), sizeText(fs::file_size(first)));
        restore();
        EXPECT_THROW(duplicates(with, [&] { fs::remove(first); }), std::exception);
        restore();
    }
}

} // namespace
} // namespace vantorix

namespace vantorix {
namespace {

TEST(CacheAndLinks, HardLinksMetLaterInTheSameScanAreNotDecodedAgain) {
    test::TempDir dir;
    const fs::path root = dir / "root";
    for (int folder = 0; folder < 4; ++folder)
        fs::create_directories(root / ("d" + std::to_string(folder)));
    for (int i = 0; i < 6; ++i)
        test::writeImage(test::photoLike(64, 48, i), root / "d0" / ("p" + std::to_string(i) + ".png"), "png");
    std::error_code ec;
    for (int folder = 1; folder < 4 && !ec; ++folder)
        for (int i = 0; i < 6 && !ec; ++i)
            fs::create_hard_link(root / "d0" / ("p" + std::to_string(i) + ".png"),
                                 root / ("d" + std::to_string(folder)) / ("l" + std::to_string(i) + ".png"),
                                 ec);
    if (ec)
        GTEST_SKIP() << "no hard links here: " << ec.message();
    test::writeImage(test::photoLike(64, 48, 1), dir / "sought.png", "png");
    auto cache = FeatureCache::open(dir / "cache");
    ASSERT_TRUE(cache);
    // One worker: each file is stored before the next is looked up.
    const int threads = WorkerPool::instance().threadCount();
    WorkerPool::instance().setThreadCount(0);
    const Outcome cold =
        runScan(kScans[1], platform::toText(dir / "sought.png"), platform::toText(root), cache);
    WorkerPool::instance().setThreadCount(threads);
    EXPECT_EQ(cold.rows.size(), 24u);
    // The sought picture and six pictures; their 18 other names are hits.
    EXPECT_EQ(cache->counters().stored, 7u);
    EXPECT_EQ(cache->counters().hits, 18u);
}

} // namespace
} // namespace vantorix
