#!/usr/bin/env bash
# Builds the benchmarks, assembles the photograph corpus once, and runs every benchmark.
#   scripts/bench.sh [CORPUS_FOLDER]   (default: build-bench/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
# Real photographs for the corpus: Debian's wallpaper packages.
wallpapers=(gnome-backgrounds mate-backgrounds sway-backgrounds desktop-base ukui-wallpapers plasma-workspace-wallpapers)
missing=()
for p in "${wallpapers[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORIX_TESTS=OFF -DVANTORIX_BENCH=ON
cmake --build build-bench
corpus="${1:-build-bench/corpus}"
if [ ! -f "$corpus/.complete" ]; then
    rm -rf "$corpus"
    ./build-bench/bench/corpus_builder --max 72 "$corpus" /usr/share/backgrounds /usr/share/wallpapers /usr/share/desktop-base
    touch "$corpus/.complete"
fi
./build-bench/bench/grouping_bench
./build-bench/bench/scan_bench "$corpus"
# The feature cache on 100,000 hard links to the corpus (made once beside it).
./build-bench/bench/cache_bench "$corpus" "$(dirname "$corpus")/cache-work"
