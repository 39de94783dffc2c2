#pragma once

#include "measures/Dhash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantorix {

// The duplicate groups are formed over 36-bit difference codes (7 x 6 grid), each held in
// the low bits of a 64-bit word.
inline constexpr int kGroupCodeBits = 36;
inline constexpr std::uint64_t kGroupCodeMask = (std::uint64_t(1) << kGroupCodeBits) - 1;

// A picture's similarity to its leader, and whether it is close enough to join.
constexpr double groupSimilarity(int distance) {
    return scoreCoarse(distance);
}
constexpr bool joinsGroup(double similarity) {
    return similarity >= 90;
}

// The largest distance that joins: the fast grouping searches exactly this far.
inline constexpr int kGroupDistance = 4;
static_assert([] {
    for (int d = 0; d <= kGroupCodeBits; ++d)
        if (joinsGroup(groupSimilarity(d)) != (d <= kGroupDistance))
            return false;
    return true;
}());

// Per picture: the index of its group's leader (a leader holds its own index) and its
// similarity to the leader (100.0 for the leader itself).
struct Grouping {
    std::vector<std::size_t> leader;
    std::vector<double> similarity;
    bool operator==(const Grouping&) const = default;
};

// The greedy grouping. Pictures are taken in index order; one in no group yet leads a new
// group and draws every picture in no group yet whose similarity to it joins, itself
// included. A picture in a group never joins another, even a closer later leader.
// Both throw std::invalid_argument when a code has bits above the 36th.

// The rule as stated, quadratic: the reference for the fast grouping.
Grouping groupPlain(const std::vector<std::uint64_t>& codes);

// The same result for every input, in about linear time on real collections.
Grouping groupFast(const std::vector<std::uint64_t>& codes);

// The two exact strategies groupFast chooses from, exposed for tests and the benchmark.
namespace grouping {

// Finds every pair of distinct codes within the group distance with a sort-based index
// (eight fixed slices: two codes within distance 4 agree on at least four of them), then
// decides the groups in one pass over the pairs. Gives up (nothing) when the codes are so
// dense that more than `comparisonBudget` comparisons or `pairBudget` pairs would be needed.
std::optional<Grouping> byNearPairs(const std::vector<std::uint64_t>& codes, int threads,
                                    std::uint64_t comparisonBudget, std::uint64_t pairBudget);

// Decides picture by picture, searching an index that holds only the leaders. Leaders lie
// more than 4 apart, so its buckets stay small however dense the codes are.
Grouping byLeaderIndex(const std::vector<std::uint64_t>& codes);

} // namespace grouping

} // namespace vantorix
