#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as shipped, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build directory of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
# Every source follows .clang-format; a file that does not fails the run before anything builds.
find src tests bench fuzz resources \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_TESTS=ON
cmake --build build-tests
# Window tests run on the offscreen platform; the time zone fixes the expected time texts.
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORIX_TESTS=ON -DVANTORIX_SANITIZE=ON
cmake --build build-asan
# Any report fails its test. Leaks are checked at exit; tests/lsan.supp may list frames of
# system libraries whose leaks are not ours to fix, and nothing else.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
