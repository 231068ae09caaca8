#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for
# SECONDS (default 30) on its seed corpus. New inputs go to a scratch folder; a crash stops the run
# with its input saved under build/fuzz/artifacts/, to be added to the target's corpus once mended.
set -euo pipefail
seconds="${1:-30}"
cd "$(dirname "$0")/.."

targets=(fuzz_json_dom fuzz_script_json fuzz_cdp_message fuzz_header_text fuzz_charset fuzz_escape_non_ascii fuzz_data_url fuzz_settings_file fuzz_url)
cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}"

mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  scratch="build/fuzz/scratch/$target"
  rm -rf "$scratch" && mkdir -p "$scratch"
  echo "== $target, ${seconds}s"
  log="build/fuzz/$target.log"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp" \
    "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" "$scratch" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  grep -E "^stat::(number_of_executed_units|new_units_added)" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "$target found a fault (exit $status); its input is under build/fuzz/artifacts/"
    exit 1
  fi
done
