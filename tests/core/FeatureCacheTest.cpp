// The feature cache on its own: what it keeps, when it misses, pruning, damage.
#include "cache/FeatureCache.h"
#include "support/CacheWarnings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using platform::FileIdentity;

using WarningCapture = test::CacheWarningCapture;

// Sets kFineCodeWords words, each the seed times a fixed constant. The last word is masked to its
// low kFineCodeBits % 64 bits, so no bit past the code's length is set.
FeatureValue fine(std::uint64_t seed) {
    FeatureValue v;
    v.width = 640;
    v.height = 480;
    v.words.assign(kFineCodeWords, seed * 0x9E3779B97F4A7C15ull);
    v.words.back() &= (std::uint64_t(1) << (kFineCodeBits % 64)) - 1;
    return v;
}

// Each of the three bands of 256 bins sums to 65536: bin 0 holds 65536 - 200*255 = 14536, and bins
// 1 to 255 hold 200 each.
FeatureValue histogram() {
    FeatureValue v;
    v.width = 3;
    v.height = 2;
    v.counts.assign(kHistogramBins, 0);
    for (int band = 0; band < 3; ++band) {
        v.counts[std::size_t(band * 256)] = 65536 - 200 * 255;
        for (int i = 1; i < 256; ++i)
            v.counts[std::size_t(band * 256 + i)] = 200;
    }
    return v;
}

// A value carrying only a number, with a 640x480 size stored beside it.
FeatureValue number(std::uint64_t n) {
    FeatureValue v;
    v.width = 640;
    v.height = 480;
    v.number = n;
    return v;
}

// A failure record. The size defaults to 0x0, as for a file whose header did not read.
FeatureValue failed(int width = 0, int height = 0) {
    FeatureValue v;
    v.failed = true;
    v.width = width;
    v.height = height;
    return v;
}

// Compares every field, so a lookup that drops or alters any part of the value fails.
void expectSame(const std::optional<FeatureValue>& got, const FeatureValue& want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->failed, want.failed);
    EXPECT_EQ(got->width, want.width);
    EXPECT_EQ(got->height, want.height);
    EXPECT_EQ(got->number, want.number);
    EXPECT_EQ(got->words, want.words);
    EXPECT_EQ(got->counts, want.counts);
}

// The identities run device, inode, size and modification time in nanoseconds. a and b share
// device 7 and differ in the other three.
class FeatureCacheTest : public ::testing::Test {
  protected:
    std::shared_ptr<FeatureCache> open() { return FeatureCache::open(dir / "cache"); }
    fs::path cacheFile() const { return dir / "cache" / FeatureCache::kFileName; }

    test::TempDir dir;
    const FileIdentity a{7, 100, 5000, 1'700'000'000'123'456'789};
    const FileIdentity b{7, 101, 6000, 1'700'000'000'000'000'001};
    const fs::path pathA = dir / "photos" / "a.jpg";
    const fs::path pathB = dir / "photos" / "b.jpg";
};

TEST_F(FeatureCacheTest, KeepsEveryFeatureAndFailureAcrossRuns) {
    struct Case {
        Feature feature;
        FeatureValue value;
    };
    const Case cases[] = {
        {Feature::FineCode, fine(3)},
        {Feature::CoarseCode, number((std::uint64_t(1) << 36) - 1)},
        {Feature::Histogram, histogram()},
        {Feature::Colour200, number(0x102030)},
        {Feature::Colour100, number(0xFFFFFF)},
        {Feature::Colour100, failed(640, 480)}, // the header read, the pixels did not
    };
    std::uint64_t inode = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.feature));
        // Each case gets its own inode, so no case's store replaces another case's entry.
        const FileIdentity id{7, ++inode, 5000, 1'700'000'000'123'456'789};
        {
            // This cache is destroyed at the end of the block, so the lookup below reads what a
            // fresh open finds.
            auto cache = open();
            ASSERT_TRUE(cache);
            EXPECT_FALSE(cache->lookup(id, c.feature));
            cache->store(id, pathA, c.feature, c.value);
        }
        auto cache = open();
        expectSame(cache->lookup(id, c.feature), c.value);
        // The header alone: the pixel size the feature was stored with.
        FeatureValue header;
        header.width = c.value.width;
        header.height = c.value.height;
        // A Header lookup returns only the stored width and height, with no number, words or
        // counts.
        expectSame(cache->lookup(id, Feature::Header), header);
    }
}

TEST_F(FeatureCacheTest, AnotherStateMissesAndAFileKeepsFeaturesOfItsOneState) {
    auto cache = open();
    cache->store(a, pathA, Feature::FineCode, fine(1));
    cache->store(a, pathA, Feature::Colour200, number(0xABCDEF));
    cache->flush();
    // Both features of the same state stay side by side.
    expectSame(cache->lookup(a, Feature::FineCode), fine(1));
    expectSame(cache->lookup(a, Feature::Colour200), number(0xABCDEF));

    // Changing any one of the four identity fields makes the lookup miss.
    const FileIdentity changedTime{a.device, a.inode, a.size, a.modifiedNs + 1};
    const FileIdentity changedSize{a.device, a.inode, a.size + 1, a.modifiedNs};
    const FileIdentity otherFile{a.device, a.inode + 1, a.size, a.modifiedNs};
    const FileIdentity otherDevice{a.device + 1, a.inode, a.size, a.modifiedNs};
    for (const FileIdentity& id : {changedTime, changedSize, otherFile, otherDevice})
        EXPECT_FALSE(cache->lookup(id, Feature::FineCode));
    EXPECT_FALSE(cache->lookup(a, Feature::Histogram)); // never measured

    // The file changed: its new state replaces the entry, and nothing of the old one is read.
    cache->store(changedTime, pathA, Feature::Colour100, number(0x010203));
    cache->flush();
    EXPECT_FALSE(cache->lookup(a, Feature::FineCode));
    EXPECT_FALSE(cache->lookup(changedTime, Feature::FineCode));
    EXPECT_FALSE(cache->lookup(changedTime, Feature::Colour200));
    expectSame(cache->lookup(changedTime, Feature::Colour100), number(0x010203));

    // A file whose header did not read fails every feature.
    cache->store(b, pathB, Feature::Header, failed());
    cache->flush();
    for (Feature f : {Feature::Header, Feature::FineCode, Feature::Histogram}) {
        const auto hit = cache->lookup(b, f);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit->failed);
    }
}

TEST_F(FeatureCacheTest, PruneDropsWhatTheWalkDidNotMeetUnderItsFolderOnly) {
    auto cache = open();
    const FileIdentity outside{7, 200, 1, 1};
    const FileIdentity sibling{7, 201, 1, 1};
    cache->store(a, pathA, Feature::CoarseCode, number(1));
    cache->store(b, pathB, Feature::CoarseCode, number(2));
    cache->store(outside, dir / "elsewhere" / "c.jpg", Feature::CoarseCode, number(3));
    // "photos2" shares the folder's name as a prefix but is not inside it.
    cache->store(sibling, dir / "photos2" / "d.jpg", Feature::CoarseCode, number(4));
    // Only entries under photos whose device and inode are missing from the met set are dropped. b
    // goes, while a, the outside file and the photos2 file stay, and the pruned counter reads 1.
    cache->prune(dir / "photos", {{a.device, a.inode}});
    cache->flush();
    EXPECT_TRUE(cache->lookup(a, Feature::CoarseCode));
    EXPECT_FALSE(cache->lookup(b, Feature::CoarseCode));
    EXPECT_TRUE(cache->lookup(outside, Feature::CoarseCode));
    EXPECT_TRUE(cache->lookup(sibling, Feature::CoarseCode));
    EXPECT_EQ(cache->counters().pruned, 1u);
}

// Two caches opened on one folder see each other's stores once both have flushed.
TEST_F(FeatureCacheTest, TwoProgramsShareOneFile) {
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first && second);
    first->store(a, pathA, Feature::CoarseCode, number(11));
    second->store(b, pathB, Feature::CoarseCode, number(22));
    first->flush();
    second->flush();
    expectSame(second->lookup(a, Feature::CoarseCode), number(11));
    expectSame(first->lookup(b, Feature::CoarseCode), number(22));
}

TEST_F(FeatureCacheTest, ADamagedFileIsSetAsideWithOneLineAndTheCacheStartsAnew) {
    {
        auto cache = open();
        // Two hundred fine codes make the file larger than 8192 bytes, so damage that starts at
        // 4096 still overwrites part of the file.
        for (std::uint64_t i = 0; i < 200; ++i)
            cache->store(FileIdentity{1, i, 1, 1}, dir / ("p" + std::to_string(i)), Feature::FineCode,
                         fine(i));
    }
    ASSERT_GT(fs::file_size(cacheFile()), 8192u);
    struct Damage {
        const char* name;
        std::uintmax_t from; // bytes before this stay as they were
    };
    // Each round writes the entries again before damaging them, so the second round works on a
    // cache the first round had already reset.
    for (const Damage& damage : {Damage{"everything", 0}, Damage{"all but the first page", 4096}}) {
        SCOPED_TRACE(damage.name);
        {
            auto cache = open();
            for (std::uint64_t i = 0; i < 200; ++i)
                cache->store(FileIdentity{1, i, 1, 1}, dir / ("p" + std::to_string(i)), Feature::FineCode,
                             fine(i));
        }
        const std::uintmax_t size = fs::file_size(cacheFile());
        {
            std::fstream f(cacheFile(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(damage.from));
            // A fixed seed makes the overwritten bytes the same on every run.
            std::mt19937 random(42);
            for (std::uintmax_t i = damage.from; i < size; ++i)
                f.put(char(random()));
        }
        // Capture starts after the damage, so it counts what the damaged open and the following
        // clean open report.
        WarningCapture warnings;
        {
            auto cache = open();
            ASSERT_TRUE(cache);
            // Whatever the damage, nothing wrong comes back: a value or a miss.
            for (std::uint64_t i = 0; i < 200; ++i) {
                const auto hit = cache->lookup(FileIdentity{1, i, 1, 1}, Feature::FineCode);
                if (hit)
                    expectSame(hit, fine(i));
            }
            cache->store(a, pathA, Feature::CoarseCode, number(5));
        }
        // Exactly one warning line is expected for the damaged file, and the next open adds none.
        EXPECT_EQ(warnings.lines.size(), 1) << warnings.lines.join('\n').toStdString();
        // The next run has a sound cache again, without another word.
        auto cache = open();
        ASSERT_TRUE(cache);
        cache->store(b, pathB, Feature::CoarseCode, number(6));
        cache->flush();
        expectSame(cache->lookup(b, Feature::CoarseCode), number(6));
        EXPECT_EQ(warnings.lines.size(), 1) << warnings.lines.join('\n').toStdString();
    }
    // One damaged copy is kept aside at most.
    int aside = 0;
    // Counts files whose names start with the corrupt- prefix; after both rounds there is at most
    // one.
    for (const auto& entry : fs::directory_iterator(dir / "cache"))
        aside += entry.path().filename().string().rfind("features.sqlite.corrupt-", 0) == 0;
    EXPECT_LE(aside, 1);
}

TEST_F(FeatureCacheTest, AFolderThatCannotBeMadeCostsOneLine) {
    // A file at the folder's path keeps the folder from being made. open returns null and warns
    // once that the scan goes on without the cache.
    test::writeText(dir / "cache", "a file where the folder should be");
    WarningCapture warnings;
    EXPECT_FALSE(open());
    EXPECT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines.value(0).contains("scanning without it"))
        << warnings.lines.value(0).toStdString();
}

#ifndef _WIN32
// Outside Windows, the folder is created with owner read, write and execute, and no other bits.
TEST_F(FeatureCacheTest, TheFolderIsReadableByItsOwnerOnly) {
    ASSERT_TRUE(open());
    EXPECT_EQ(fs::status(dir / "cache").permissions() & fs::perms::all, fs::perms::owner_all);
}
#endif

// The default folder is vantorix directly under XDG_CACHE_HOME.
TEST(FeatureCacheFolder, IsTheUsersGenericCacheFolder) {
    const QByteArray home = qgetenv("XDG_CACHE_HOME");
    ASSERT_FALSE(home.isEmpty()); // the tests' main points it at a temporary folder
    EXPECT_EQ(FeatureCache::defaultFolder(), fs::path(home.toStdString()) / "vantorix");
}

} // namespace
} // namespace vantorix
