#!/usr/bin/env bash
# What a machine's size costs: for 1, 2, 4, 8, 16 and 32 processors, each on a fresh machine
# booted from the default profile with that many processors, one row of
#   info_ms    wall time of `kelvo-cli info` (the median of 5 runs)
#   fsync      fsync and fdatasync calls of one `kelvo-cli info`, all its processes (strace)
#   first_ms   kelvo started to the first DTS reading in the window (CPU 0's field)
#   poll_us    CPU time of kelvo's poll thread per poll, polling every 100 ms
#   kelvo_us   CPU time of the whole kelvo process (every thread) per poll
#   wake_us    CPU time of a thread that only wakes every 100 ms (bench/idle_waker.cpp), per
#              wake, over the same seconds
#   poll/wake  poll_us ÷ wake_us; kelvo/wake: kelvo_us ÷ wake_us
#   log_kib    the driver request logs the machine keeps after those polls, as files in drivers/
#              or as the lines `kelvo-sim trace --requests` prints
# The CPU figures are of the steady state: taken WARMUP seconds after the first reading (the
# first seconds after start-up cost about twice as much a poll).
# Usage: bench/scale_figures.sh [SECONDS [PROCESSORS...]]   (seconds of polling per row, default
# 8; processor counts, default 1 2 4 8 16 32); WARMUP in the environment (default 60).
# Needs a build (scripts/build.sh); KELVO_BUILD_DIR moves it. strace is optional.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KELVO_BUILD_DIR:-$root/build}/bin"
seconds="${1:-8}"
shift $(($# > 0 ? 1 : 0))
sizes=("${@:-1 2 4 8 16 32}")
period_ms=100
warmup="${WARMUP:-60}"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d)"
kelvo_pid=""
waker_pid=""
cleanup() {
  [ -n "$kelvo_pid" ] && kill -KILL "$kelvo_pid" 2>/dev/null
  [ -n "$waker_pid" ] && kill -KILL "$waker_pid" 2>/dev/null && wait "$waker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

sim() { "$bin/kelvo-sim" --machine "$machine" "$@"; }
now_ns() { date +%s%N; }

fresh_machine() {
  machine="$(mktemp -d "$work/machine.XXXX")"
  sed "s/^count = .*/count = $1/" "$root/profiles/default.toml" >"$work/cpus-$1.toml"
  sim boot --profile "$work/cpus-$1.toml" >/dev/null || return 1
  sim reg add 'HKCU\Software\Orvan\Kelvo' PollPeriod REG_DWORD "$period_ms" >/dev/null
}

info_ms() {
  local runs=() i start
  for i in 1 2 3 4 5; do
    start=$(now_ns)
    KELVO_MACHINE="$machine" "$bin/kelvo-cli" info >/dev/null 2>&1
    runs+=($((($(now_ns) - start) / 1000000)))
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}

fsync_count() {
  command -v strace >/dev/null || { echo "-"; return; }
  KELVO_MACHINE="$machine" strace -f -c -e trace=fsync,fdatasync -o "$work/strace.txt" \
    "$bin/kelvo-cli" info >/dev/null 2>&1
  awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/strace.txt"
}

# The CPU nanoseconds each thread of `pid` has run, "tid ns" per line.
thread_times() {
  local task
  for task in /proc/"$1"/task/*; do
    [ -r "$task/schedstat" ] && echo "${task##*/} $(cut -d' ' -f1 "$task/schedstat")"
  done
}

row() {
  local n=$1
  fresh_machine "$n" || { echo "| $n | boot failed |"; return; }
  local info fsyncs first poll log
  info=$(info_ms)
  fsyncs=$(fsync_count)
  local start
  start=$(now_ns)
  KELVO_MACHINE="$machine" "$bin/kelvo" >/dev/null 2>&1 &
  kelvo_pid=$!
  first="-"
  for _ in $(seq 1 2000); do
    if sim ui text 102 1014 2>/dev/null | grep -q '[0-9]'; then
      first=$((($(now_ns) - start) / 1000000))
      break
    fi
  done
  sleep "$warmup"  # past start-up
  thread_times "$kelvo_pid" >"$work/before"
  local wake_before wake_after
  wake_before=$(cut -d' ' -f1 "/proc/$waker_pid/schedstat")
  sleep "$seconds"
  thread_times "$kelvo_pid" >"$work/after"
  wake_after=$(cut -d' ' -f1 "/proc/$waker_pid/schedstat")
  # The poll thread: the busiest thread but the GUI thread (whose id is the process's).
  local polls=$((seconds * 1000 / period_ms))
  poll=$(join "$work/before" "$work/after" | awk -v main="$kelvo_pid" -v polls=$polls \
    '$1 != main && $3 - $2 > best { best = $3 - $2 } END { printf "%.0f", best / polls / 1000 }')
  # Every thread, those started since the first look counted from nothing.
  whole=$(join -a 2 "$work/before" "$work/after" | awk -v polls=$polls \
    '{ total += NF == 3 ? $3 - $2 : $2 } END { printf "%.0f", total / polls / 1000 }')
  local files kept
  files=$(du -sk "$machine/drivers" 2>/dev/null | cut -f1)
  kept=$(sim trace --requests 2>/dev/null | wc -c)
  log=$((${files:-0} + kept / 1024))
  sim ui command 102 40001 >/dev/null 2>&1
  for _ in $(seq 1 200); do kill -0 "$kelvo_pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$kelvo_pid" 2>/dev/null
  wait "$kelvo_pid" 2>/dev/null
  kelvo_pid=""
  local wake
  wake=$(awk -v d=$((wake_after - wake_before)) -v polls=$polls 'BEGIN { printf "%.0f", d / polls / 1000 }')
  echo "| $n | $info | $fsyncs | $first | $poll | $whole | $wake | $(ratio "$poll" "$wake") |" \
    "$(ratio "$whole" "$wake") | ${log:-0} |"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Beside every row, what any thread of this host pays to wake from the same sleep doing nothing.
"$bin/idle_waker" "$period_ms" &
waker_pid=$!
echo "| processors | info_ms | fsync | first_ms | poll_us | kelvo_us | wake_us | poll/wake | kelvo/wake | log_kib |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for n in ${sizes[*]}; do row "$n"; done
