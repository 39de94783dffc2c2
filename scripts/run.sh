#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORIX_TESTS=OFF
cmake --build build --target vantorix vantorix-cli
exec ./build/src/vantorix "$@"
