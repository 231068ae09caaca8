#!/usr/bin/env bash
# Builds the networking, automation-core and session tests, and those of the export that writes a
# snapshot of the list on a worker, with ThreadSanitizer (a build of its own, no other sanitizer) and
# runs each of them twice over; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(platform_net_tests devtools_cdp_transport_tests devtools_cdp_event_tests devtools_cdp_browser_tests
         devtools_session_browser_tests app_rows_tests)
# The preset's flags: GCC warns that TSan does not see atomic_thread_fence (-Wno-tsan); the library
# code uses none of its own.
cmake --preset tsan
cmake --build --preset tsan --target "${targets[@]}"

for target in "${targets[@]}"; do
  binary="$(find build/tsan/tests -type f -name "$target" | head -n 1)"
  echo "== $target under ThreadSanitizer"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" QT_QPA_PLATFORM=offscreen \
    "$binary" --gtest_repeat=2 --gtest_brief=1
done
