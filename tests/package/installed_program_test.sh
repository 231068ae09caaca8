#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and runs the installed program there
# with a home of its own: `korvex --batch --help`, and a search against the installed sample data
# service whose settings, journal and run log must be in that home's folders and nowhere else.
#   installed_program_test.sh <cpack> <build-dir>
set -euo pipefail
cpack="$1"
build="$2"

scratch="$(mktemp -d)"
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== building the package"
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/package/korvex_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single korvex_*.deb in $scratch/package"
deb="${debs[0]}"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
find "$root" | sort >"$scratch/unpacked.txt"

echo "== its dependencies are Debian packages, each with an alternative installed here"
depends="$(dpkg-deb -f "$deb" Depends)"
[ -n "$depends" ] || fail "the package names no dependencies"
# Every installed package's name and the virtual names it provides (libspdlog1.10 provides the
# libspdlog1.10-fmt9 that dpkg-shlibdeps names), one a line.
dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' |
  awk '$1 == "ii" { $1 = ""; print }' | sed -e 's/([^)]*)//g' -e 's/,/ /g' | tr -s ' ' '\n' | sed '/^$/d' |
  sort -u >"$scratch/installed.txt"
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  found=""
  IFS='|' read -ra alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    name="$(sed -e 's/([^)]*)//' -e 's/[[:space:]]//g' <<<"$alternative")"
    if grep -qxF "$name" "$scratch/installed.txt"; then
      found="$name"
    fi
  done
  [ -n "$found" ] || fail "no installed package satisfies \"$group\""
done
grep -q "chromium" <<<"$depends" || fail "the package does not ask for a browser: $depends"

echo "== the files a desktop needs"
for file in usr/bin/korvex usr/bin/korvex-sample-data-service usr/share/applications/korvex.desktop \
  usr/share/icons/hicolor/scalable/apps/korvex.svg usr/share/doc/korvex/README.md; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
desktop="$root/usr/share/applications/korvex.desktop"
for line in '^Type=Application$' '^Name\[zh_CN\]=.*采集' '^Exec=korvex$' '^Icon=korvex$'; do
  grep -q "$line" "$desktop" || fail "the menu entry has no line $line"
done
for size in 16 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/korvex.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  python3 - "$png" "$size" <<'PY' || fail "the ${size}x${size} icon is no PNG of that size"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG"
assert struct.unpack(">II", data[16:24]) == (size, size), struct.unpack(">II", data[16:24])
PY
done

program="$root/usr/bin/korvex"
home="$scratch/home"
mkdir -p "$home"
# The user's environment as a fresh login has it: the standard folders under HOME, no settings
# from variables.
run=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME
  -u KORVEX_SERVICE_BASE -u KORVEX_APP_TOKEN -u KORVEX_PROFILE_PAGE_BASE -u KORVEX_PROTOCOL_TRACE
  -u KORVEX_LOG_LEVEL -u KORVEX_DEVTOOLS_PORT HOME="$home" QT_QPA_PLATFORM=offscreen)

echo "== korvex --batch --help"
"${run[@]}" "$program" --batch --help >"$scratch/help.txt" 2>&1 || { cat "$scratch/help.txt" >&2; fail "--batch --help"; }
grep -q -- "--keywords" "$scratch/help.txt" || fail "--batch --help does not explain --keywords"

echo "== a search against the installed sample data service"
coproc SERVICE { exec "$root/usr/bin/korvex-sample-data-service" --port 0; }
service_pid=$SERVICE_PID
word="" port=""
read -r -t 30 word port <&"${SERVICE[0]}" || true
[ "$word" = "PORT" ] && [ -n "$port" ] || fail "the installed sample data service did not start"
mkdir -p "$home/.config/korvex"
printf '[配置]\nServiceBaseAddress=http://127.0.0.1:%s\n' "$port" >"$home/.config/korvex/setsoft.ini"
# An old portable data/ folder where the program is started is not the installed program's: it is
# neither read nor changed.
work="$scratch/work"
mkdir -p "$work/data"
printf '[配置]\nServiceBaseAddress=http://127.0.0.1:1\n' >"$work/data/setsoft.ini"
echo 美食 >"$work/keywords.txt"
status=0
(cd "$work" && "${run[@]}" "$program" --batch --keywords keywords.txt --video-pages 1 --comment-pages 0 \
  --video-ids-out ids.txt) >"$scratch/run.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/run.txt" >&2; fail "the batch run ended with $status"; }
[ "$(wc -l <"$work/ids.txt")" -eq 10 ] || fail "the search did not write the 10 ids of its page"

echo "== its files are in the home's folders, and nowhere else"
data="$home/.local/share/korvex"
[ -f "$data/journal.db" ] || fail "no journal in $data"
logs=("$data"/logs/korvex_*.log)
[ -f "${logs[0]}" ] || fail "no run log in $data/logs"
grep -q "127.0.0.1:$port" "${logs[0]}" || fail "the run log names no request to the address of the settings file"
[ -f "$home/.config/korvex/setsoft.ini" ] || fail "the settings file left $home/.config/korvex"
[ ! -e "$root/usr/bin/data" ] || fail "the program made a data/ folder beside its executable"
[ "$(ls "$work/data")" = "setsoft.ini" ] || fail "the program wrote into the old data/ folder: $(ls "$work/data")"
find "$root" | sort | diff "$scratch/unpacked.txt" - >&2 || fail "the program wrote into the installed tree"
echo "== passed"
