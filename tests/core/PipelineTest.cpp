// Measuring ahead on worker threads must not change what any scan lists or reports.
#include "common/AppState.h"
#include "platform/Platform.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "scans/WorkerPool.h"
#include "support/Fixtures.h"
#include "support/ScanOutcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// Sets the pool's size for one scope and restores it after.
class PoolSize {
  public:
    explicit PoolSize(int threads) : m_before(WorkerPool::instance().threadCount()) {
        WorkerPool::instance().setThreadCount(threads);
    }
    ~PoolSize() { WorkerPool::instance().setThreadCount(m_before); }
    PoolSize(const PoolSize&) = delete;
    PoolSize& operator=(const PoolSize&) = delete;

  private:
    int m_before;
};

using test::kScans;
using test::Outcome;
using test::ScanCase;

class PipelineTest : public ::testing::TestWithParam<ScanCase> {
  protected:
    static void SetUpTestSuite() {
        tree = new test::TempDir;
        test::makeHostileTree(tree->path(), tree->text());
        // Enough pictures to keep every worker busy: twins, grey ones and unreadable ones
        // mixed in, also directly in the search folder for the single-folder scan.
        test::writeMixedPictures(tree->path(), 24, true);
        test::writeImage(test::photoLike(80, 60, 1), tree->path() / "sought.png", "png");
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }

    static Outcome run(const ScanCase& scan, int threads) {
        PoolSize pool(threads);
        return test::runScan(scan, platform::toText(tree->path() / "sought.png"), tree->text());
    }

    static test::TempDir* tree;
};

test::TempDir* PipelineTest::tree = nullptr;

TEST_P(PipelineTest, WorkerThreadsChangeNothingAUserSees) {
    const Outcome inline0 = run(GetParam(), 0);
    const Outcome threaded = run(GetParam(), 2);

    test::expectSameOutcome(inline0, threaded);
    // The folder holds both kinds, so the comparison covered both.
    EXPECT_FALSE(inline0.rows.empty());
    EXPECT_FALSE(inline0.diagnostics.isEmpty());
    EXPECT_FALSE(inline0.progress.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryScan, PipelineTest, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& p) { return p.param.name; });

// Every index once, whatever the pool: inline, one worker, more workers than chunks of work.
TEST(WorkerPoolTest, ForEachIndexCallsEachIndexOnce) {
    for (const int threads : {0, 1, 3}) {
        for (const std::size_t count : {std::size_t(0), std::size_t(5), std::size_t(10'007)}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " indexes");
            PoolSize pool(threads);
            std::vector<std::atomic<int>> calls(count);
            WorkerPool::instance().forEachIndex(count, [&](std::size_t i) { calls[i].fetch_add(1); });
            EXPECT_TRUE(
                std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& c) { return c == 1; }));
        }
    }
}

} // namespace
} // namespace vantorix
