#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test under CTest, then the threaded core under ThreadSanitizer and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
# The threaded core once more under ThreadSanitizer, and every fuzz target for a short while.
bash tools/tsan.sh
bash tools/fuzz.sh 30
