#!/usr/bin/env bash
# Builds kelvo and runs it on the default simulated machine (booted from the default profile when new).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
build="${KELVO_BUILD_DIR:-$root/build}"
exec "$build/bin/kelvo" "$@"
