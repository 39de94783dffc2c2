#include "scans/Grouping.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace vantorix;

namespace {

using Codes = std::vector<std::uint64_t>;

// A code whose lowest `bits` bits are set: distance(ones(a), ones(b)) = |a - b|.
std::uint64_t ones(int bits) {
    return (std::uint64_t(1) << bits) - 1;
}

void expectAllAgree(const Codes& codes, const std::string& what) {
    SCOPED_TRACE(what);
    const Grouping plain = groupPlain(codes);
    ASSERT_EQ(plain.leader.size(), codes.size());
    EXPECT_EQ(groupFast(codes), plain);
    EXPECT_EQ(grouping::byLeaderIndex(codes), plain);
    for (int threads : {1, 2}) {
        const std::optional<Grouping> pairs = grouping::byNearPairs(codes, threads, ~0ull, ~0ull);
        ASSERT_TRUE(pairs.has_value());
        EXPECT_EQ(*pairs, plain) << threads << " threads";
    }
}

// Random codes with planted clusters: each centre gets copies with up to `maxFlips` bits
// flipped, all shuffled so that copies may come before their centre.
Codes planted(std::size_t n, int maxFlips, std::uint64_t seed, int centres) {
    std::mt19937_64 rng(seed);
    Codes centre(static_cast<std::size_t>(centres));
    for (auto& c : centre)
        c = rng() & kGroupCodeMask;
    Codes codes;
    while (codes.size() < n) {
        if (rng() % 3 == 0) {
            codes.push_back(rng() & kGroupCodeMask);
            continue;
        }
        std::uint64_t c = centre[rng() % centre.size()];
        for (std::uint64_t flips = rng() % std::uint64_t(maxFlips + 1); flips > 0; --flips)
            c ^= std::uint64_t(1) << (rng() % kGroupCodeBits);
        codes.push_back(c);
    }
    std::shuffle(codes.begin(), codes.end(), rng);
    return codes;
}

} // namespace

TEST(Grouping, JoiningMeansDistanceAtMostFour) {
    for (int d = 0; d <= kGroupCodeBits; ++d)
        EXPECT_EQ(joinsGroup(groupSimilarity(d)), d <= 4) << d;
    EXPECT_EQ(numberText(groupSimilarity(1)), "97.62");
    EXPECT_EQ(numberText(groupSimilarity(2)), "95.24");
    EXPECT_EQ(numberText(groupSimilarity(3)), "92.86");
    EXPECT_EQ(numberText(groupSimilarity(4)), "90.48");
    EXPECT_EQ(numberText(groupSimilarity(5)), "88.1");
}

TEST(Grouping, SmallCases) {
    struct Case {
        const char* what;
        Codes codes;
        std::vector<std::size_t> leader;
        std::vector<double> similarity;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"one picture", {ones(7)}, {0}, {100}},
        {"two identical", {ones(9), ones(9)}, {0, 0}, {100, 100}},
        // P-Q 3, Q-R 3, P-R 6: R stays alone although it lies within 3 of Q.
        {"P Q R, chain", {0, ones(3), ones(6)}, {0, 0, 2}, {100, groupSimilarity(3), 100}},
        // P-Q 5, P-R 2, Q-R 3: P takes R; Q leads a group of its own.
        {"P Q R, R taken first", {0, ones(5), ones(2)}, {0, 1, 0}, {100, 100, groupSimilarity(2)}},
        {"each distance to the leader",
         {0, ones(1), ones(2), ones(3), ones(4), ones(5)},
         {0, 0, 0, 0, 0, 5},
         {100, groupSimilarity(1), groupSimilarity(2), groupSimilarity(3), groupSimilarity(4), 100}},
        // The second picture lies within 2 of the third, a later leader, but stays with the first.
        {"first leader keeps its member", {0, ones(4), ones(6)}, {0, 0, 2}, {100, groupSimilarity(4), 100}},
        // A later copy of a member follows the member's leader at the member's distance.
        {"copy of a member",
         {ones(2), 0, ones(7), 0},
         {0, 0, 2, 0},
         {100, groupSimilarity(2), 100, groupSimilarity(2)}},
        {"highest bits",
         {kGroupCodeMask, kGroupCodeMask ^ 0xF00000000ull},
         {0, 0},
         {100, groupSimilarity(4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Grouping g = groupPlain(c.codes);
        EXPECT_EQ(g.leader, c.leader);
        EXPECT_EQ(g.similarity, c.similarity);
        expectAllAgree(c.codes, c.what);
    }
}

TEST(Grouping, RejectsCodesWiderThan36Bits) {
    const Codes codes{1, kGroupCodeMask + 1};
    EXPECT_THROW(groupPlain(codes), std::invalid_argument);
    EXPECT_THROW(groupFast(codes), std::invalid_argument);
}

TEST(Grouping, FastAgreesWithPlainOnRandomCodesWithPlantedClusters) {
    struct Mix {
        std::size_t n;
        int maxFlips;
        int centres;
    };
    // From sparse clusters to codes packed so densely that groups overlap everywhere.
    const Mix mixes[] = {{3000, 5, 1000}, {4000, 6, 200}, {3000, 8, 20}, {2000, 10, 3}, {2500, 3, 1}};
    std::uint64_t seed = 1;
    for (const Mix& m : mixes)
        for (int round = 0; round < 2; ++round, ++seed)
            expectAllAgree(planted(m.n, m.maxFlips, seed, m.centres),
                           "n " + std::to_string(m.n) + " flips " + std::to_string(m.maxFlips) + " centres " +
                               std::to_string(m.centres) + " seed " + std::to_string(seed));
}

TEST(Grouping, NearPairsGivesUpWithinItsBudgets) {
    const Codes codes = planted(2000, 6, 7, 5);
    EXPECT_FALSE(grouping::byNearPairs(codes, 2, 100, ~0ull).has_value());
    EXPECT_FALSE(grouping::byNearPairs(codes, 1, ~0ull, 10).has_value());
    // groupFast falls back to the leader index and still gives the plain result.
    EXPECT_EQ(groupFast(codes), groupPlain(codes));
}

TEST(Grouping, ManyIdenticalCodesStayCheap) {
    // A quadratic pass over 200,000 equal codes would take minutes.
    Codes codes(200'000, 0x123456789ull);
    codes.push_back(0);
    const Grouping g = groupFast(codes);
    EXPECT_EQ(g.leader.front(), 0u);
    EXPECT_EQ(g.leader[199'999], 0u);
    EXPECT_EQ(g.leader.back(), 200'000u);
    EXPECT_EQ(g.similarity[199'999], 100.0);
    EXPECT_EQ(grouping::byLeaderIndex(codes), g);
}
