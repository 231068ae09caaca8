#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its tests and its benchmarks need. Nothing else is fetched.
set -euo pipefail

# Qt Charts' CMake package needs Qt OpenGL's, which Debian 12 ships apart (libqt6opengl6-dev).
packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libcurl4-openssl-dev rapidjson-dev duktape-dev libboost1.81-dev libxlsxwriter-dev libspdlog-dev libsqlite3-dev libuchardet-dev libpq-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev clang libclang-rt-14-dev
  chromium xdg-utils fonts-noto-cjk fonts-noto-color-emoji qt6-translations-l10n
  python3 python3-openpyxl tzdata postgresql
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
