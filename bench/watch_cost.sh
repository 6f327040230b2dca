#!/usr/bin/env bash
# What watching costs, beside what a user compares it with, all running at once in one run:
#   poll2 / poll32   CPU of kelvo's poll thread per poll at a 100 ms period, 2 and 32 processors
#   gui32            CPU of the whole kelvo process per poll, 32 processors, graph window open
#                    (and the GUI thread's share of it)
#   cli1s            CPU of the whole `kelvo-cli monitor --poll 1000`, 2 processors, per poll
#   wake             a thread waking every 100 ms doing nothing (bench/idle_waker.cpp)
#   py100 / py1s     bench/reference_reader.py at 0.1 s and 1 s, per read
#   s-tui            s-tui at 1 s (where it is installed), per refresh
# and the ratios poll2/wake, poll32/wake, gui32/py100, cli1s/py1s. Every program starts first,
# runs WARMUP seconds (past start-up) and is then measured in WINDOWS windows of SECONDS each;
# each figure is the median over the windows, with its range. CPU is the kernel's count per
# thread (/proc/PID/task/TID/schedstat), the same for every program.
# Usage: bench/watch_cost.sh [WINDOWS [SECONDS [WARMUP]]]   (default 5 windows of 60 s after 30 s)
# Builds: KELVO_BENCH_BINS="now=DIR other=DIR" runs each build's programs side by side in the
# one run (default: this tree's build/bin, or KELVO_BUILD_DIR's bin, as "now").
# QT_QPA_PLATFORM picks the windows' platform: offscreen (default), or xcb (on DISPLAY, or on an
# Xvfb of its own when there is none).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows="${1:-5}"
seconds="${2:-60}"
warmup="${3:-30}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
read -r -a builds <<<"${KELVO_BENCH_BINS:-now=${KELVO_BUILD_DIR:-$root/build}/bin}"

work="$(mktemp -d)"
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# start NAME PERIOD_MS COMMAND...: runs COMMAND in the background as figure NAME.
start() {
  local name=$1 period=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  started+=($!)
  echo "$name $! $period" >>"$work/figures"
}

machine_with() {  # machine_with BIN PROCESSORS PERIOD_MS -> a booted machine's folder
  local m
  m="$(mktemp -d "$work/machine.XXXX")"
  sed "s/^count = .*/count = $2/" "$root/profiles/default.toml" >"$m.toml"
  "$1/kelvo-sim" --machine "$m" boot --profile "$m.toml" >/dev/null || return 1
  "$1/kelvo-sim" --machine "$m" reg add 'HKCU\Software\Orvan\Kelvo' PollPeriod REG_DWORD "$3" \
    >/dev/null
  echo "$m"
}

first_reading() {  # waits until the window on machine $2 shows CPU 0's temperature
  for _ in $(seq 1 600); do
    "$1/kelvo-sim" --machine "$2" ui text 102 1014 2>/dev/null | grep -q '[0-9]' && return 0
    sleep 0.05
  done
  return 1
}

start_build() {  # start_build LABEL BIN
  local label=$1 bin=$2 m
  m=$(machine_with "$bin" 2 100) || return 1
  KELVO_MACHINE=$m start "$label:poll2" 100 "$bin/kelvo"
  m=$(machine_with "$bin" 32 100) || return 1
  KELVO_MACHINE=$m start "$label:poll32" 100 "$bin/kelvo"
  m=$(machine_with "$bin" 32 100) || return 1
  KELVO_MACHINE=$m start "$label:gui32" 100 "$bin/kelvo"
  first_reading "$bin" "$m" && "$bin/kelvo-sim" --machine "$m" ui command 102 32772 >/dev/null
  m=$(machine_with "$bin" 2 1000) || return 1
  start "$label:cli1s" 1000 "$bin/kelvo-cli" monitor --machine "$m" --poll 1000 -q
}

# One line per thread of every figure's process: "NAME TID NS COMM".
snapshot() {
  local name pid period task
  while read -r name pid period; do
    for task in /proc/"$pid"/task/*; do
      [ -r "$task/schedstat" ] &&
        echo "$name ${task##*/} $(cut -d' ' -f1 "$task/schedstat") $(cat "$task/comm")"
    done
  done <"$work/figures"
}

# Per figure of one window: "NAME THREAD_US WHOLE_US GUI_SHARE", CPU per poll. THREAD is the poll
# thread ("kelvo monitor") where there is one, else the busiest; threads started during the
# window count from nothing.
window_figures() {
  awk -v seconds="$seconds" -v figures="$work/figures" '
    BEGIN { while ((getline line < figures) > 0) { split(line, f, " "); pid[f[1]] = f[2]; period[f[1]] = f[3] } }
    FNR == NR { before[$1 " " $2] = $3; next }
    {
      key = $1 " " $2; d = $3 - (key in before ? before[key] : 0)
      whole[$1] += d
      comm = $4; for (i = 5; i <= NF; i++) comm = comm " " $i
      if (comm == "kelvo monitor") poll[$1] = d
      if (d > busiest[$1]) busiest[$1] = d
      if ($2 == pid[$1]) gui[$1] = d
    }
    END {
      for (n in whole) {
        polls = seconds * 1000 / period[n]
        t = (n in poll) ? poll[n] : busiest[n]
        printf "%s %.1f %.1f %.2f\n", n, t / polls / 1000, whole[n] / polls / 1000, gui[n] / whole[n]
      }
    }' "$1" "$2"
}

if [ "$QT_QPA_PLATFORM" = xcb ] && [ -z "${DISPLAY:-}" ]; then
  for display in $(seq 90 130); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
  Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  started+=($!)
  export DISPLAY=":$display"
  sleep 1
fi
echo "windows on Qt's $QT_QPA_PLATFORM platform; $windows windows of $seconds s after $warmup s"
start wake 100 "${KELVO_BUILD_DIR:-$root/build}/bin/idle_waker" 100
start py100 100 /usr/bin/python3 "$root/bench/reference_reader.py" 0.1
start py1s 1000 /usr/bin/python3 "$root/bench/reference_reader.py" 1
if command -v s-tui >/dev/null && command -v script >/dev/null; then
  # It wants a terminal: `script` gives it one, and the figure is s-tui's own process.
  TERM=xterm script -qfec "s-tui --refresh-rate 1" /dev/null >/dev/null 2>&1 &
  started+=($!)
  sleep 1
  tui=""
  for _ in $(seq 1 50); do
    read -r tui _ <"/proc/$!/task/$!/children" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$tui" ] && started+=("$tui") && echo "s-tui $tui 1000" >>"$work/figures"
fi
for b in "${builds[@]}"; do start_build "${b%%=*}" "${b#*=}" || echo "cannot boot ${b%%=*}" >&2; done
sleep "$warmup"

for w in $(seq 1 "$windows"); do
  snapshot >"$work/before"
  sleep "$seconds"
  snapshot >"$work/after"
  window_figures "$work/before" "$work/after" | sed "s/^/$w /" >>"$work/windows"
done

# The figures and ratios: "median (lowest-highest)" over the windows.
python3 - "$work/windows" "${builds[@]%%=*}" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
labels = sys.argv[2:]
thread, whole, share = {}, {}, {}
for w, name, t, p, g in rows:
    thread.setdefault(name, {})[w] = float(t)
    whole.setdefault(name, {})[w] = float(p)
    share.setdefault(name, {})[w] = float(g)

def told(values):
    if not values:
        return "-"
    v = sorted(values)
    return f"{statistics.median(v):.2f} ({v[0]:.2f}-{v[-1]:.2f})"

def ratio(top, top_name, bottom, bottom_name):
    a, b = top.get(top_name, {}), bottom.get(bottom_name, {})
    return told([a[w] / b[w] for w in a if w in b and b[w] > 0])

def row(title, cell):
    print(f"| {title} | " + " | ".join(cell(l) for l in labels) + " |")

print("| figure (CPU per poll; median of the windows, range) | " + " | ".join(labels) + " |")
print("|---|" + "---|" * len(labels))
row("poll thread ÷ idle wake, 2 processors", lambda l: ratio(thread, l + ":poll2", thread, "wake"))
row("poll thread ÷ idle wake, 32 processors", lambda l: ratio(thread, l + ":poll32", thread, "wake"))
row("kelvo at 100 ms, 32 processors, graph open ÷ python reader at 100 ms",
    lambda l: ratio(whole, l + ":gui32", whole, "py100"))
row("kelvo-cli monitor at 1 s ÷ python reader at 1 s", lambda l: ratio(whole, l + ":cli1s", whole, "py1s"))
row("poll thread µs, 2 processors", lambda l: told(thread.get(l + ":poll2", {}).values()))
row("poll thread µs, 32 processors", lambda l: told(thread.get(l + ":poll32", {}).values()))
row("whole kelvo µs, 2 processors", lambda l: told(whole.get(l + ":poll2", {}).values()))
row("whole kelvo µs, 32 processors, graph open", lambda l: told(whole.get(l + ":gui32", {}).values()))
row("its GUI thread's share", lambda l: told(share.get(l + ":gui32", {}).values()))
row("whole kelvo-cli monitor µs at 1 s", lambda l: told(whole.get(l + ":cli1s", {}).values()))
row("kelvo-cli at 1 s ÷ s-tui at 1 s", lambda l: ratio(whole, l + ":cli1s", whole, "s-tui"))

print()
for name, title in (("wake", "idle wake every 100 ms"), ("py100", "python reader at 100 ms"),
                    ("py1s", "python reader at 1 s"), ("s-tui", "s-tui at 1 s")):
    print(f"{title}: {told(whole.get(name, {}).values())} µs of CPU per wake")
EOF
