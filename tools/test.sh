#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test under CTest, then the threaded core under ThreadSanitizer and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON -DKORVEX_TESTS=ON -DKORVEX_BENCH=ON
cmake --build build/test
(cd build/test && ctest --output-on-failure --timeout 900 -j2)
# The threaded core once more under ThreadSanitizer, and every fuzz target for a short while.
bash tools/tsan.sh
bash tools/fuzz.sh 30
