#!/usr/bin/env bash
# The same workload test on a shipped throttling notebook, RUNS times on a quiet host and RUNS
# times again while every host CPU spins: the level that throttled, kelvo-cli's exit status, and
# the model time from the first workload's start to the first throttle (the model's own record,
# read from `kelvo-sim status`), with the spread of that time in each set.
# Usage: bench/reproducibility.sh [RUNS] [PROFILE] [ACCELERATION]   (defaults 5 failed-fan 10)
# Needs a build (scripts/build.sh); KELVO_BUILD_DIR moves it.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KELVO_BUILD_DIR:-$root/build}/bin"
runs="${1:-5}" profile="${2:-failed-fan}" acceleration="${3:-10}"

work="$(mktemp -d)"
spinners=()
stop_spinners() {
  [ ${#spinners[@]} -gt 0 ] && kill "${spinners[@]}" 2>/dev/null
  wait "${spinners[@]}" 2>/dev/null
  spinners=()
}
# shellcheck source=bench/started_processes.sh
. "$root/bench/started_processes.sh"
trap 'stop_spinners; end_started; rm -rf "$work"' EXIT

# One run on a fresh machine: run_line is "LEVEL STATUS BUSY_S THROTTLE_S", empty when the
# machine could not be booted.
one_run() {
  run_line=""
  local machine
  machine="$(mktemp -d "$work/machine.XXXX")"
  "$bin/kelvo-sim" --machine "$machine" boot --profile "$profile" \
    --acceleration "$acceleration" >/dev/null || return 1
  "$bin/kelvo-cli" --machine "$machine" test --levels TDP%,50% --cores dual --duration 60 \
    --json >"$machine/run.jsonl" 2>/dev/null &
  started+=($!)
  wait $!
  local status=$?
  local level
  level="$(tail -1 "$machine/run.jsonl" | sed -n 's/.*"throttled_levels":\["\([^"]*\)".*/\1/p')"
  # "cpu 0 frequency: ...; first busy at model 2.1 s, first throttled at 170.4 s"
  local firsts
  firsts="$("$bin/kelvo-sim" --machine "$machine" status |
    sed -n 's/^cpu 0 frequency: .*first busy at model \([0-9.]*\) s, first throttled at \([0-9.]*\) s$/\1 \2/p')"
  run_line="${level:-none} $status ${firsts:-- -}"
}

run_set() {
  local name="$1" k line busy first
  local -a times=()
  for k in $(seq "$runs"); do
    one_run
    line="$run_line"
    read -r level status busy first <<<"$line"
    local took="-"
    if [ "$first" != "-" ]; then
      took="$(awk -v a="$busy" -v b="$first" 'BEGIN { printf "%.2f", b - a }')"
      times+=("$took")
    fi
    printf '| %-14s | %3d | %-5s | %6s | %11s |\n' "$name" "$k" "$level" "$status" "$took"
  done
  if [ ${#times[@]} -gt 0 ]; then
    printf '%s\n' "${times[@]}" | awk -v name="$name" '
      { t[NR] = $1; s += $1; if (NR == 1 || $1 < lo) lo = $1; if (NR == 1 || $1 > hi) hi = $1 }
      END { printf "| %-14s | all | mean %.2f s, spread %.2f s (%.2f%% of the mean) |\n", name, s / NR, hi - lo, 100 * (hi - lo) / (s / NR) }'
  fi
}

echo "profile $profile, model $acceleration times the clock, host CPUs $(nproc)"
echo
echo '| host           | run | level | status | to throttle (model s) |'
echo '|---|---|---|---|---|'
run_set "quiet"
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  spinners+=($!)
done
run_set "all CPUs busy"
stop_spinners
