#!/usr/bin/env bash
# Installs the Debian packages the build, the run and the packaging need (dpkg-shlibdeps and
# file for the .deb's dependencies, desktop-file-validate for its desktop entry); does nothing
# when all are present.
# Extra package names given as arguments are installed too (the fuzz build asks for clang).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config binutils
  qt6-base-dev qt6-charts-dev qt6-svg-dev xvfb xauth libtomlplusplus-dev libcli11-dev nlohmann-json3-dev libvalijson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev file desktop-file-utils help2man python3 python3-jsonschema fonts-liberation
  prometheus
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
