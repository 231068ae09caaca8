#!/usr/bin/env bash
# Runs the program against the project's local sample data service:
#   bash tools/demo.sh <build-dir> [program arguments...]
# The service is started on a free port, the program is pointed at it through the environment, and
# the service is stopped when the program exits.
set -euo pipefail

build="${1:?usage: bash tools/demo.sh <build-dir>}"
shift
service="$build/tools/sampleservice/korvex-sampleservice"
program="$build/app/korvex"
for file in "$service" "$program"; do
  if [ ! -x "$file" ]; then
    echo "demo: $file is missing; build the project first" >&2
    exit 1
  fi
done

coproc SAMPLE_SERVICE { exec "$service" --port 0; }
service_pid=$SAMPLE_SERVICE_PID
stop_service() {
  kill -TERM "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT

word="" port=""
read -r -t 30 word port <&"${SAMPLE_SERVICE[0]}" || true
if [ "$word" != "PORT" ] || [ -z "$port" ]; then
  echo "demo: the sample data service did not start" >&2
  exit 1
fi

export KORVEX_SERVICE_BASE="http://127.0.0.1:$port"
export KORVEX_PROFILE_PAGE_BASE="http://127.0.0.1:$port"
echo "demo: sample data service on $KORVEX_SERVICE_BASE (sample keywords: $service --help)" >&2

status=0
"$program" "$@" || status=$?
exit "$status"
