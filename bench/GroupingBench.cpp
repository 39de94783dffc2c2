// Grouping benchmark: the fast grouping on a million codes, and the plain quadratic rule on
// a sample beside it, with a check that both agree on the sample.
//
//   grouping_bench [codes=1000000] [sample=20000] [--all]
//
// --all also times each exact strategy alone on the full set and checks they agree.

#include "scans/Grouping.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vantorix;

namespace {

// Random 36-bit codes, about a quarter of them with one to four near copies (0 to 5 bits
// flipped), all shuffled so that a copy may come before its original.
std::vector<std::uint64_t> makeCodes(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint64_t> codes;
    codes.reserve(n + 8);
    while (codes.size() < n) {
        const std::uint64_t c = rng() & kGroupCodeMask;
        codes.push_back(c);
        if (rng() % 4 == 0)
            for (std::uint64_t copies = 1 + rng() % 4; copies > 0; --copies) {
                std::uint64_t copy = c;
                for (std::uint64_t flips = rng() % 6; flips > 0; --flips)
                    copy ^= std::uint64_t(1) << (rng() % kGroupCodeBits);
                codes.push_back(copy);
            }
    }
    codes.resize(n);
    std::shuffle(codes.begin(), codes.end(), rng);
    return codes;
}

// Wall-clock seconds, and the processor seconds of all threads of this process: on a
// shared machine the second shows what the work itself cost.
struct Seconds {
    double wall;
    double cpu;
};
Seconds seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            double(std::clock() - c0) / CLOCKS_PER_SEC};
}

// The best and median wall-clock time of `runs` runs, and the processor time of the best.
struct Timing {
    double best;
    double median;
    double cpu;
};
Timing timed(int runs, const std::function<void()>& f) {
    std::vector<Seconds> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(seconds(f));
    std::sort(t.begin(), t.end(), [](Seconds a, Seconds b) { return a.wall < b.wall; });
    return {t.front().wall, t[t.size() / 2].wall, t.front().cpu};
}

std::size_t listedGroups(const Grouping& g) {
    std::vector<std::size_t> size(g.leader.size(), 0);
    for (std::size_t l : g.leader)
        ++size[l];
    return std::size_t(std::count_if(size.begin(), size.end(), [](std::size_t s) { return s >= 2; }));
}

void row(const char* what, std::size_t n, Timing t) {
    std::printf("%-30s %9zu %10.3f %10.3f %10.3f\n", what, n, t.best, t.median, t.cpu);
}

} // namespace

int main(int argc, char** argv) {
    std::size_t n = 1'000'000;
    std::size_t sampleSize = 20'000;
    bool all = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0)
            all = true;
        else if (positional++ == 0)
            n = std::strtoull(argv[i], nullptr, 10);
        else
            sampleSize = std::strtoull(argv[i], nullptr, 10);
    }

    const std::vector<std::uint64_t> codes = makeCodes(n, 1);
    const std::vector<std::uint64_t> sample = makeCodes(sampleSize, 2);
    std::printf("%u hardware threads\n\n", std::thread::hardware_concurrency());
    std::printf("%-30s %9s %10s %10s %10s\n", "grouping", "codes", "best s", "median s", "cpu s");

    Grouping fast;
    const Timing fastFull = timed(5, [&] { fast = groupFast(codes); });
    row("groupFast", n, fastFull);

    if (all) {
        std::optional<Grouping> one, two;
        row("near pairs, 1 thread", n,
            timed(3, [&] { one = grouping::byNearPairs(codes, 1, ~0ull, ~0ull); }));
        row("near pairs, 2 threads", n,
            timed(3, [&] { two = grouping::byNearPairs(codes, 2, ~0ull, ~0ull); }));
        Grouping leaders;
        row("leader index", n, timed(1, [&] { leaders = grouping::byLeaderIndex(codes); }));
        const bool agree = one && two && *one == fast && *two == fast && leaders == fast;
        std::printf("all strategies agree on %zu codes: %s\n", n, agree ? "yes" : "NO");
        if (!agree)
            return 1;
    }

    Grouping fastSample, plainSample;
    const Timing fastSmall = timed(5, [&] { fastSample = groupFast(sample); });
    row("groupFast", sampleSize, fastSmall);
    const Timing plainSmall = timed(1, [&] { plainSample = groupPlain(sample); });
    row("groupPlain (quadratic rule)", sampleSize, plainSmall);

    const bool agree = fastSample == plainSample;
    const double scale = double(n) / double(sampleSize);
    std::printf("\nfast and plain agree on the sample: %s\n", agree ? "yes" : "NO");
    std::printf("plain / fast on the sample: %.0fx\n", plainSmall.best / fastSmall.best);
    std::printf("plain on %zu codes, extrapolated (quadratic): %.0f s, %.0fx the fast grouping\n", n,
                plainSmall.best * scale * scale, plainSmall.best * scale * scale / fastFull.best);
    std::printf("groups of two or more in %zu codes: %zu\n", n, listedGroups(fast));
    std::printf("goal, %zu codes under 1 s: %s (best %.3f s)\n", n, fastFull.best < 1.0 ? "met" : "NOT met",
                fastFull.best);
    return agree ? 0 : 1;
}
