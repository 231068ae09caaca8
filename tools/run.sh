#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
#   tools/run.sh          the program against the data service of its configuration
#   tools/run.sh --demo   the program against the project's local sample data service
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release

if [ "${1:-}" = "--demo" ]; then
  exec bash tools/demo.sh build/release
fi
exec build/release/app/korvex
