#include "Grouping.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <exception>
#include <stdexcept>
#include <thread>

namespace vantorix {

namespace {

using Code = std::uint64_t;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void checkCodes(const std::vector<Code>& codes) {
    for (Code c : codes)
        if (c & ~kGroupCodeMask)
            throw std::invalid_argument("a grouping code has more than 36 bits");
    if (codes.size() >= kNone)
        throw std::length_error("too many pictures to group");
}

int distance(Code a, Code b) {
    return std::popcount(a ^ b);
}

// popcount(v) <= 4 without a population count: clearing the lowest set bit four times
// leaves nothing exactly then.
bool withinGroupDistance(Code v) {
    static_assert(kGroupDistance == 4);
    v &= v - 1;
    v &= v - 1;
    v &= v - 1;
    v &= v - 1;
    return v == 0;
}

// Identical codes share everything: a later copy never leads (its first occurrence, or that
// one's leader, lies within distance 0 and comes first) and joins whatever group its first
// occurrence joined, at the same distance. So the groups are decided over the distinct
// codes in the order of their first occurrence, and copied to the pictures afterwards.
struct DistinctCodes {
    std::vector<Code> code;           // per distinct code, in order of first occurrence
    std::vector<std::uint32_t> first; // index of its first picture
    std::vector<std::uint32_t> of;    // per picture: its distinct code
};

DistinctCodes distinctCodes(const std::vector<Code>& codes) {
    DistinctCodes d;
    d.of.resize(codes.size());
    int bits = 4;
    while ((std::size_t(1) << bits) < codes.size() * 2)
        ++bits;
    const std::size_t mask = (std::size_t(1) << bits) - 1;
    std::vector<std::uint32_t> slots(mask + 1, kNone); // open addressing, linear probing
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Code c = codes[i];
        std::size_t s = std::size_t((c * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (slots[s] != kNone && d.code[slots[s]] != c)
            s = (s + 1) & mask;
        if (slots[s] == kNone) {
            slots[s] = std::uint32_t(d.code.size());
            d.code.push_back(c);
            d.first.push_back(std::uint32_t(i));
        }
        d.of[i] = slots[s];
    }
    return d;
}

// Per distinct code: the distinct code that leads its group and the distance to it.
struct DistinctGroups {
    std::vector<std::uint32_t> leader;
    std::vector<std::uint8_t> distance;
};

Grouping toPictures(const DistinctCodes& d, const DistinctGroups& g) {
    Grouping out;
    out.leader.resize(d.of.size());
    out.similarity.resize(d.of.size());
    for (std::size_t i = 0; i < d.of.size(); ++i) {
        const std::uint32_t u = d.of[i];
        out.leader[i] = d.first[g.leader[u]];
        out.similarity[i] = groupSimilarity(g.distance[u]);
    }
    return out;
}

// A picture y belongs to the first leader x <= y that lies within the group distance, and
// leads when there is none: a leader drawing y later than y's own turn is impossible, since
// y would have led then. Leaders therefore lie pairwise more than the group distance apart.

// --- Near pairs -------------------------------------------------------------------------
//
// Eight fixed slices of the 36 bits. Two codes within distance 4 differ in at most four
// slices, so they agree exactly on at least four: each pair is found by sorting on the key
// of those four slices (70 choices), and reported only under the first four slices it
// agrees on, so exactly once. The sort is done in two levels, the first two slices over all
// codes, the last two within each (cache-sized) bucket of the first.

constexpr int kSlices = 8;
constexpr std::array<int, kSlices + 1> kSliceStart{0, 5, 10, 15, 20, 24, 28, 32, 36};
static_assert(kSliceStart[kSlices] == kGroupCodeBits && kSlices >= 2 * kGroupDistance);

constexpr int sliceWidth(int s) {
    return kSliceStart[std::size_t(s) + 1] - kSliceStart[std::size_t(s)];
}

std::uint32_t slice(Code c, int s) {
    return std::uint32_t(c >> kSliceStart[std::size_t(s)]) & ((1u << sliceWidth(s)) - 1);
}

// The key of two slices side by side.
struct SliceKey {
    int shift1, shift2, width2;
    std::uint32_t mask1, mask2;
    SliceKey(int s1, int s2)
        : shift1(kSliceStart[std::size_t(s1)]), shift2(kSliceStart[std::size_t(s2)]), width2(sliceWidth(s2)),
          mask1((1u << sliceWidth(s1)) - 1), mask2((1u << sliceWidth(s2)) - 1) {}
    std::uint32_t keys() const { return (mask1 + 1) * (mask2 + 1); }
    std::uint32_t operator()(Code c) const {
        return ((std::uint32_t(c >> shift1) & mask1) << width2) | (std::uint32_t(c >> shift2) & mask2);
    }
};

int cleanSlices(Code difference) {
    int mask = 0;
    for (int s = 0; s < kSlices; ++s)
        mask |= int(slice(difference, s) == 0) << s;
    return mask;
}

// Items pack a distinct code's number above its 36 code bits.
constexpr int kItemNumberBits = 64 - kGroupCodeBits;
constexpr std::uint64_t kMaxItems = std::uint64_t(1) << kItemNumberBits;

// A pair packs the later number, the earlier number and the distance.
constexpr int kPairDistanceBits = 3;
std::uint64_t packPair(std::uint32_t earlier, std::uint32_t later, int d) {
    return (std::uint64_t(later) << (kItemNumberBits + kPairDistanceBits)) |
           (std::uint64_t(earlier) << kPairDistanceBits) | std::uint64_t(d);
}

struct PairFinder {
    const std::vector<std::uint64_t>& items;
    std::uint64_t comparisonLimit; // per thread
    std::uint64_t pairLimit;       // per thread
    std::atomic<bool>& abandoned;

    std::vector<std::uint64_t> pairs;
    std::uint64_t comparisons = 0;
    std::vector<std::uint64_t> level1, level2;
    std::vector<std::uint32_t> count1, count2;

    // All pairs whose first four agreeing slices start with i and j.
    bool run(int i, int j) {
        const SliceKey key(i, j);
        const std::uint32_t keys1 = key.keys();
        count1.assign(keys1 + 1, 0);
        for (std::uint64_t it : items)
            ++count1[key(it) + 1];
        for (std::uint32_t k = 0; k < keys1; ++k)
            count1[k + 1] += count1[k];
        level1.resize(items.size());
        for (std::uint64_t it : items)
            level1[count1[key(it)]++] = it;

        // What sorting a bucket on each remaining choice of two slices costs, roughly, besides
        // its own comparisons; small buckets are cheaper compared directly.
        std::uint64_t choices = 0, keySpace = 0;
        for (int s3 = j + 1; s3 < kSlices; ++s3)
            for (int s4 = s3 + 1; s4 < kSlices; ++s4) {
                ++choices;
                keySpace += SliceKey(s3, s4).keys();
            }

        // count1[k] is now the end of bucket k.
        std::uint32_t begin = 0;
        for (std::uint32_t k = 0; k < keys1; ++k) {
            const std::uint32_t end = count1[k];
            const std::uint64_t n = end - begin;
            if (n >= 2) {
                if (abandoned.load(std::memory_order_relaxed))
                    return false;
                if (n * (n - 1) / 2 <= 4 * n * choices + 2 * keySpace) {
                    // Reported here when i and j are the first two slices it agrees on.
                    if (!compareAll(level1.data() + begin, n, (1 << i) | (1 << j), (1 << (j + 1)) - 1))
                        return false;
                } else {
                    for (int s3 = j + 1; s3 < kSlices; ++s3)
                        for (int s4 = s3 + 1; s4 < kSlices; ++s4)
                            if (!sortBucket(begin, end, i, j, s3, s4))
                                return false;
                }
            }
            begin = end;
        }
        return true;
    }

    bool sortBucket(std::uint32_t begin, std::uint32_t end, int i, int j, int s3, int s4) {
        const SliceKey key(s3, s4);
        const std::uint32_t keys2 = key.keys();
        count2.assign(keys2 + 1, 0);
        for (std::uint32_t p = begin; p < end; ++p)
            ++count2[key(level1[p]) + 1];
        for (std::uint32_t k = 0; k < keys2; ++k)
            count2[k + 1] += count2[k];
        level2.resize(end - begin);
        for (std::uint32_t p = begin; p < end; ++p)
            level2[count2[key(level1[p])]++] = level1[p];

        // Reported here when i, j and s3 are the only slices below s4 it agrees on.
        const int wanted = (1 << i) | (1 << j) | (1 << s3);
        const int below = (1 << s4) - 1;
        std::uint32_t b = 0;
        for (std::uint32_t k = 0; k < keys2; ++k) {
            const std::uint32_t e = count2[k];
            if (e - b >= 2 && !compareAll(level2.data() + b, e - b, wanted, below))
                return false;
            b = e;
        }
        return true;
    }

    // Every pair of the block within the group distance whose agreeing slices below `below`
    // are exactly `wanted`.
    bool compareAll(const std::uint64_t* block, std::uint64_t n, int wanted, int below) {
        comparisons += n * (n - 1) / 2;
        if (comparisons > comparisonLimit)
            return false;
        for (std::uint64_t x = 0; x + 1 < n; ++x) {
            const std::uint64_t bx = block[x];
            for (std::uint64_t y = x + 1; y < n; ++y) {
                const Code v = (bx ^ block[y]) & kGroupCodeMask;
                if (withinGroupDistance(v) && (cleanSlices(v) & below) == wanted) {
                    if (pairs.size() >= pairLimit)
                        return false;
                    const auto u1 = std::uint32_t(bx >> kGroupCodeBits);
                    const auto u2 = std::uint32_t(block[y] >> kGroupCodeBits);
                    pairs.push_back(packPair(std::min(u1, u2), std::max(u1, u2), std::popcount(v)));
                }
            }
        }
        return true;
    }
};

std::optional<DistinctGroups> groupsFromPairs(const DistinctCodes& d, int threads,
                                              std::uint64_t comparisonBudget, std::uint64_t pairBudget) {
    const std::size_t m = d.code.size();
    if (m >= kMaxItems)
        return std::nullopt;
    pairBudget = std::min<std::uint64_t>(pairBudget, kNone / 2); // pair positions are 32-bit
    std::vector<std::uint64_t> items(m);
    for (std::size_t u = 0; u < m; ++u)
        items[u] = (std::uint64_t(u) << kGroupCodeBits) | d.code[u];

    // The first two slices of each choice, most work first (it has the most choices after).
    std::vector<std::pair<int, int>> prefixes;
    for (int j = 1; j <= kSlices - 3; ++j)
        for (int i = 0; i < j; ++i)
            prefixes.emplace_back(i, j);

    threads = std::max(1, threads);
    std::atomic<bool> abandoned{false};
    std::atomic<std::size_t> nextPrefix{0};
    std::vector<PairFinder> finders;
    finders.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t)
        finders.push_back(PairFinder{items,
                                     comparisonBudget / std::uint64_t(threads),
                                     pairBudget / std::uint64_t(threads),
                                     abandoned,
                                     {},
                                     0,
                                     {},
                                     {},
                                     {},
                                     {}});
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
    auto work = [&](int t) {
        try {
            while (!abandoned.load()) {
                const std::size_t p = nextPrefix++;
                if (p >= prefixes.size())
                    break;
                if (!finders[std::size_t(t)].run(prefixes[p].first, prefixes[p].second))
                    abandoned = true;
            }
        } catch (...) {
            errors[std::size_t(t)] = std::current_exception();
            abandoned = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work, t);
        work(0);
    }
    for (const auto& e : errors)
        if (e)
            std::rethrow_exception(e);
    if (abandoned)
        return std::nullopt;

    // The earlier neighbours of each distinct code, grouped by the later one.
    std::vector<std::uint32_t> start(m + 1, 0);
    for (const PairFinder& f : finders)
        for (std::uint64_t p : f.pairs)
            ++start[std::size_t(p >> (kItemNumberBits + kPairDistanceBits)) + 1];
    for (std::size_t u = 0; u < m; ++u)
        start[u + 1] += start[u];
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> earlier(start[m]);
    std::vector<std::uint8_t> earlierDistance(start[m]);
    for (PairFinder& f : finders) {
        for (std::uint64_t p : f.pairs) {
            const auto later = std::size_t(p >> (kItemNumberBits + kPairDistanceBits));
            const std::uint32_t at = fill[later]++;
            earlier[at] = std::uint32_t((p >> kPairDistanceBits) & (kMaxItems - 1));
            earlierDistance[at] = std::uint8_t(p & ((1u << kPairDistanceBits) - 1));
        }
        f.pairs = {};
    }

    DistinctGroups g;
    g.leader.resize(m);
    g.distance.resize(m);
    for (std::uint32_t y = 0; y < m; ++y) {
        std::uint32_t best = y;
        std::uint8_t bestDistance = 0;
        for (std::uint32_t at = start[y]; at < start[y + 1]; ++at) {
            const std::uint32_t x = earlier[at];
            if (g.leader[x] == x && x < best) {
                best = x;
                bestDistance = earlierDistance[at];
            }
        }
        g.leader[y] = best;
        g.distance[y] = bestDistance;
    }
    return g;
}

// --- Leader index -----------------------------------------------------------------------
//
// Two slices: A, the low 20 bits, searched within distance 2, and B, the high 16 bits,
// searched within distance 1. A code within distance 4 of a leader differs from it by at
// most 2 in A or at most 1 in B, so every such leader is found.

constexpr int kBitsA = 20;
constexpr int kBitsB = kGroupCodeBits - kBitsA;

std::vector<std::uint32_t> flipMasks(int bits, int radius) {
    std::vector<std::uint32_t> masks{0};
    for (int a = 0; a < bits; ++a)
        masks.push_back(1u << a);
    if (radius >= 2)
        for (int a = 0; a < bits; ++a)
            for (int b = a + 1; b < bits; ++b)
                masks.push_back((1u << a) | (1u << b));
    return masks;
}

DistinctGroups groupsFromLeaderIndex(const DistinctCodes& d) {
    static const std::vector<std::uint32_t> masksA = flipMasks(kBitsA, 2);
    static const std::vector<std::uint32_t> masksB = flipMasks(kBitsB, 1);
    struct Leader {
        Code code;
        std::uint32_t number;
        std::uint32_t nextA; // the previous leader with the same A slice
    };
    std::vector<Leader> leaders;
    std::vector<std::uint32_t> headA(std::size_t(1) << kBitsA, kNone);
    std::vector<std::vector<std::uint32_t>> bucketB(std::size_t(1) << kBitsB);

    const std::size_t m = d.code.size();
    DistinctGroups g;
    g.leader.resize(m);
    g.distance.resize(m);
    for (std::uint32_t y = 0; y < m; ++y) {
        const Code c = d.code[y];
        const auto a = std::uint32_t(c & ((1u << kBitsA) - 1));
        const auto b = std::uint32_t(c >> kBitsA);
        std::uint32_t best = kNone;
        int bestDistance = 0;
        auto consider = [&](const Leader& l) {
            const int dist = distance(l.code, c);
            if (dist <= kGroupDistance && l.number < best) {
                best = l.number;
                bestDistance = dist;
            }
        };
        for (std::uint32_t mask : masksA)
            for (std::uint32_t l = headA[a ^ mask]; l != kNone; l = leaders[l].nextA)
                consider(leaders[l]);
        for (std::uint32_t mask : masksB)
            for (std::uint32_t l : bucketB[b ^ mask])
                consider(leaders[l]);
        if (best == kNone) {
            const auto l = std::uint32_t(leaders.size());
            leaders.push_back(Leader{c, y, headA[a]});
            headA[a] = l;
            bucketB[b].push_back(l);
            best = y;
        }
        g.leader[y] = best;
        g.distance[y] = std::uint8_t(bestDistance);
    }
    return g;
}

int defaultThreads(std::size_t distinct) {
    // Below this the threads cost more than they save.
    if (distinct < 50'000)
        return 1;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

} // namespace

Grouping groupPlain(const std::vector<std::uint64_t>& codes) {
    checkCodes(codes);
    const std::size_t n = codes.size();
    std::vector<long long> group(n, -1);
    std::vector<double> similarity(n, -1);
    for (std::size_t x = 0; x < n; ++x) {
        if (group[x] != -1)
            continue;
        for (std::size_t y = 0; y < n; ++y) {
            if (group[y] != -1)
                continue;
            const double k = groupSimilarity(distance(codes[x], codes[y]));
            if (joinsGroup(k)) {
                group[y] = (long long)x;
                similarity[y] = k;
            }
        }
    }
    Grouping out;
    out.leader.assign(group.begin(), group.end());
    out.similarity = std::move(similarity);
    return out;
}

namespace grouping {

std::optional<Grouping> byNearPairs(const std::vector<std::uint64_t>& codes, int threads,
                                    std::uint64_t comparisonBudget, std::uint64_t pairBudget) {
    checkCodes(codes);
    const DistinctCodes d = distinctCodes(codes);
    const std::optional<DistinctGroups> g = groupsFromPairs(d, threads, comparisonBudget, pairBudget);
    if (!g)
        return std::nullopt;
    return toPictures(d, *g);
}

Grouping byLeaderIndex(const std::vector<std::uint64_t>& codes) {
    checkCodes(codes);
    const DistinctCodes d = distinctCodes(codes);
    return toPictures(d, groupsFromLeaderIndex(d));
}

} // namespace grouping

Grouping groupFast(const std::vector<std::uint64_t>& codes) {
    checkCodes(codes);
    const DistinctCodes d = distinctCodes(codes);
    const std::uint64_t m = d.code.size();
    // Random codes need about 160 comparisons and one pair per code; codes packed so densely
    // that far more are needed have few leaders, which the leader index handles well.
    std::optional<DistinctGroups> g =
        groupsFromPairs(d, defaultThreads(d.code.size()), 1024 * m + (1u << 24), 8 * m + (1u << 20));
    if (!g)
        g = groupsFromLeaderIndex(d);
    return toPictures(d, *g);
}

} // namespace vantorix
