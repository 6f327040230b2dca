#!/usr/bin/env bash
# Builds kelvo and runs it on the default simulated machine (booted from the default profile when
# new). --profile NAME boots the machine afresh from a shipped profile first (kelvo-sim profiles
# lists them); --host boots it afresh with the host's own processors, sensors, fans and zones (the
# profile's, or the default one, for the rest); --machine DIR runs on another machine; other
# arguments go to kelvo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
profile=""
host=()
machine=()
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --profile) [ $# -ge 2 ] || { echo "run.sh: --profile needs a NAME" >&2; exit 2; }
               profile="$2"; shift 2 ;;
    --profile=*) profile="${1#--profile=}"; shift ;;
    --host) host=(--host); shift ;;
    --machine) [ $# -ge 2 ] || { echo "run.sh: --machine needs a DIR" >&2; exit 2; }
               machine=(--machine "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
"$root/scripts/build.sh"
build="${KELVO_BUILD_DIR:-$root/build}"
if [ -n "$profile" ] || [ ${#host[@]} -gt 0 ]; then
  "$build/bin/kelvo-sim" boot --profile "${profile:-default}" ${host[@]+"${host[@]}"} \
    ${machine[@]+"${machine[@]}"}
fi
exec "$build/bin/kelvo" ${machine[@]+"${machine[@]}"} ${args[@]+"${args[@]}"}
