#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_TESTS=ON
cmake --build build-tests
# Window tests run on the offscreen platform; the time zone fixes the expected time texts.
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"
