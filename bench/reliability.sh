#!/usr/bin/env bash
# Repeats the runs a lab leans on, each on a fresh machine, and prints what they left behind:
#   kills   kelvo killed (SIGKILL and SIGTERM in turn) while a workload test runs: workloads
#           left running, and whether the next start on the same machine comes up
#   stops   Stop Test pressed on a cycling test whose message box is open: stops that ended the
#           test and closed the box, and kelvo's exit after them
#   loads   programs loading Zelka at the same moment: loads that succeeded; programs loading
#           and unloading it at once with no pause: loads and unloads that succeeded
#   starts  kelvo started several times at once: windows that came up (one is right)
#   planted the programs run from a directory holding copies of the libraries they load:
#           programs that loaded a copy from there (none is right)
#   busy    kelvo-cli workload tests back to back beside three spinning host processes a host
#           processor: tests that reported a throttle (the machine never throttles: none is right)
#   saves   kelvo-sim's registry writes killed during their save of a grown hive: writes cut
#           short, hives left damaged, temporary files left once the hive was opened again
#   logs    kelvo-cli monitors killed while they log every 20 ms: rows torn or cut short
# Usage: bench/reliability.sh [KILLS] [STOPS] [LOADS] [STARTS] [BUSY] [SAVES] [LOGS]
#        (defaults 40 20 20 20 20 100 20: a few minutes in all)
# Needs a build (scripts/build.sh); KELVO_BUILD_DIR moves it.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KELVO_BUILD_DIR:-$root/build}/bin"
kills="${1:-40}" stops="${2:-20}" loads="${3:-20}" starts="${4:-20}"
busy="${5:-20}" saves="${6:-100}" logs="${7:-20}"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d)"
# Every process this script starts in the background, ended at exit if it still runs; kelvo and
# kelvo-cli end their workloads themselves. A signal ends a wait for one of them at once.
started=()
end_started() {
  local p
  for p in ${started[@]+"${started[@]}"}; do
    # Still ours: its parent is this shell, so the id was not taken by somebody else's process.
    [ "$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | cut -d' ' -f2)" = "$$" ] && kill -KILL "$p" 2>/dev/null
  done
}
trap 'end_started; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs a command in the background as one of ours and waits for it: its exit status.
run() {
  "$@" &
  started+=($!)
  wait $!
}

sim() { "$bin/kelvo-sim" --machine "$machine" "$@"; }

# A fresh machine of its own for each run, its settings as given (a DWORD value per name=value).
fresh_machine() {
  machine="$(mktemp -d "$work/machine.XXXX")"
  sim boot >/dev/null || return 1
  local setting
  for setting in "$@"; do
    sim reg add 'HKCU\Software\Orvan\Kelvo' "${setting%%=*}" REG_DWORD "${setting#*=}" >/dev/null || return 1
  done
}

start_kelvo() {
  KELVO_MACHINE="$machine" "$bin/kelvo" >/dev/null 2>&1 &
  kelvo_pid=$!
  started+=($kelvo_pid)
}

# Waits up to 20 s for the pane to show TEXT.
wait_pane() {
  local i
  for i in $(seq 200); do
    sim ui items 102 1001 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 20 s for kelvo to end: kelvo_status is its exit status, or "hung".
wait_kelvo() {
  local i
  for i in $(seq 200); do
    if ! kill -0 "$kelvo_pid" 2>/dev/null; then
      { wait "$kelvo_pid"; } 2>/dev/null
      kelvo_status=$?
      return
    fi
    sleep 0.1
  done
  kill -KILL "$kelvo_pid" 2>/dev/null
  { wait "$kelvo_pid"; } 2>/dev/null
  kelvo_status=hung
}

# Processes of this machine that still run a workload program.
workloads_left() {
  local n=0 p
  for p in $(pgrep -f 'BurnixVer' 2>/dev/null); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "KELVO_MACHINE=$machine" && n=$((n + 1))
  done
  echo $n
}

# Starts a workload test: Start Test, every level on every processor, OK.
start_test() {
  sim ui click 102 1005 >/dev/null &&
    sim ui wait 134 1 OK --timeout 20 >/dev/null &&
    { [ -z "${1:-}" ] || sim ui check 134 1080 1 >/dev/null; } &&
    sim ui click 134 1015 >/dev/null &&
    sim ui click 134 1 >/dev/null
}

run_kills() {
  [ "$kills" -gt 0 ] || return 0
  local running=0 orphans=0 refused=0 hung=0 i way
  for i in $(seq "$kills"); do
    fresh_machine Flags=0x00050000 PollPeriod=200 || { refused=$((refused + 1)); continue; }
    start_kelvo
    if ! wait_pane "Polling Period" || ! start_test || ! wait_pane "Workload power level"; then
      refused=$((refused + 1))
      kill -KILL "$kelvo_pid" 2>/dev/null
      { wait "$kelvo_pid"; } 2>/dev/null
      continue
    fi
    sleep "0.$((RANDOM % 10))"
    running=$((running + $(workloads_left)))
    way=$([ $((i % 2)) -eq 0 ] && echo KILL || echo TERM)
    kill -"$way" "$kelvo_pid"
    wait_kelvo
    [ "$kelvo_status" = hung ] && hung=$((hung + 1))
    sleep 1  # a workload notices its parent's end within its poll of it
    orphans=$((orphans + $(workloads_left)))
    # The next start on the machine the kill left behind.
    start_kelvo
    if wait_pane "Polling Period"; then
      sim ui command 102 40001 >/dev/null
      wait_kelvo
      [ "$kelvo_status" = 0 ] || refused=$((refused + 1))
    else
      refused=$((refused + 1))
      kill -KILL "$kelvo_pid" 2>/dev/null
      { wait "$kelvo_pid"; } 2>/dev/null
    fi
    rm -rf "$machine"
  done
  printf '%-8s %4d kills (SIGKILL and SIGTERM in turn) with %d workloads running: %d left running, %d hung, %d next starts failed\n' \
    kills "$kills" "$running" "$orphans" "$hung" "$refused"
}

run_stops() {
  [ "$stops" -gt 0 ] || return 0
  local ended=0 exits=0 i
  for i in $(seq "$stops"); do
    fresh_machine Flags=0x00010010 || continue
    sim force cpu 0 freq 0 >/dev/null
    start_kelvo
    if wait_pane "Polling Period" && start_test cycle && sim ui box --timeout 10 >/dev/null; then
      sim ui click 102 1005 >/dev/null
      local j
      for j in $(seq 100); do
        if [ "$(sim ui text 102 1005)" = "&Start Test" ] && ! sim ui box >/dev/null 2>&1; then
          ended=$((ended + 1))
          break
        fi
        sleep 0.1
      done
    fi
    sim ui command 102 40001 >/dev/null 2>&1
    wait_kelvo
    [ "$kelvo_status" = 0 ] && exits=$((exits + 1))
    rm -rf "$machine"
  done
  printf '%-8s %4d stops of a cycling test with its box open: %d ended with the box closed, %d exits with status 0\n' \
    stops "$stops" "$ended" "$exits"
}

# Runs $loads zelka_client programs at once on a fresh machine, each doing ACTIONS; loaded and
# unloaded count what they reported, services what the machine has left.
zelka_at_once() {
  fresh_machine || return 1
  local i
  rm -f "$work"/load.*
  for i in $(seq "$loads"); do
    KELVO_MACHINE="$machine" "$bin/zelka_client" "$@" >"$work/load.$i" 2>&1 &
    started+=($!)
  done
  wait
  loaded=$(cat "$work"/load.* | grep -c '^load ok')
  unloaded=$(cat "$work"/load.* | grep -c '^unload ok')
  services=$(sim status | sed -n 's/^services: //p')
  rm -rf "$machine"
}

run_loads() {
  [ "$loads" -gt 0 ] || return 0
  local loaded unloaded services held
  zelka_at_once load sleep 1000 unload || return
  held="$(printf '%d loaded, services left: %s' "$loaded" "$services")"
  zelka_at_once load count unload || return
  printf '%-8s %4d simultaneous Zelka loads: %s; simultaneous loads and unloads: %d loaded, %d unloaded, services left: %s\n' \
    loads "$loads" "$held" "$loaded" "$unloaded" "$services"
}

run_starts() {
  [ "$starts" -gt 0 ] || return 0
  fresh_machine || return
  local i pids=()
  for i in $(seq "$starts"); do
    KELVO_MACHINE="$machine" "$bin/kelvo" >/dev/null 2>&1 &
    pids+=($!)
    started+=($!)
  done
  wait_pane "Polling Period"
  sleep 1
  local windows
  windows=$(sim ui list | grep -c .)
  sim ui command 102 40001 >/dev/null
  for i in "${pids[@]}"; do { wait "$i"; } 2>/dev/null; done
  printf '%-8s %4d simultaneous starts: %d window(s)\n' starts "$starts" "$windows"
  rm -rf "$machine"
}

# The programs, each run from a directory that holds a copy of every library they load from the
# system and of the platform library; the loader's own account says where each came from.
run_planted() {
  local dir="$work/planted" lib program inits programs=0 loaded=0
  mkdir -p "$dir"
  for lib in $(ldd "$bin/kelvo" "$bin/kelvo-sim" "$bin/libkelvo-platform.so" | awk '$3 ~ /^\// { print $3 }' | sort -u) \
    "$bin/libkelvo-platform.so"; do
    cp "$lib" "$dir/"
  done
  for program in kelvo kelvo-cli kelvo-sim ObrinBurnixVer1p0.exe DunmarBurnixVer0p3.exe; do
    programs=$((programs + 1))
    # A library found through an empty or relative run path entry is named relative to here.
    inits=$( (cd "$dir" && LD_DEBUG=libs "$bin/$program" --version 2>&1 >/dev/null) |
      grep -cE "calling init: ([^/]|$dir/)")
    [ "$inits" -gt 0 ] && loaded=$((loaded + 1))
  done
  printf '%-8s %4d programs run beside %d planted libraries: %d loaded one\n' \
    planted "$programs" "$(ls "$dir" | grep -c .)" "$loaded"
  rm -rf "$dir"
}

# Back-to-back kelvo-cli tests, each started as the one before ends, on a host whose processors
# each have three spinning processes beside them.
run_busy() {
  [ "$busy" -gt 0 ] || return 0
  fresh_machine || return
  local spinners=() count=$(($(nproc) * 3)) throttled=0 failed=0 i status
  for i in $(seq "$count"); do
    bash -c 'while :; do :; done' &
    spinners+=($!)
    started+=($!)
  done
  for i in $(seq "$busy"); do
    run env KELVO_MACHINE="$machine" "$bin/kelvo-cli" test --levels TDP%,50% --cores dual --duration 1 >/dev/null 2>&1
    status=$?
    if [ "$status" = 3 ]; then
      throttled=$((throttled + 1))
    elif [ "$status" != 0 ]; then
      failed=$((failed + 1))
    fi
  done
  kill "${spinners[@]}" 2>/dev/null
  { wait "${spinners[@]}"; } 2>/dev/null
  printf '%-8s %4d back-to-back tests (TDP%%,50%%, dual, 1 s) beside %d spinning host processes: %d reported a throttle, %d failed otherwise\n' \
    busy "$busy" "$count" "$throttled" "$failed"
  rm -rf "$machine"
}

# Registry writes of kelvo-sim killed (SIGKILL) during their save, as soon as the save's
# temporary file (".HKLM.reg.XXXXXX") is there, on a hive grown to about 2.5 MB so that a save
# takes a while. After each kill kelvo-sim opens the hive again: a damaged hive says so, and the
# temporary files left beside it are counted.
run_saves() {
  [ "$saves" -gt 0 ] || return 0
  fresh_machine || return
  local key='HKLM\Software\Bench' blob i j pid value during=0 cut=0 damaged=0 lost=0 before
  local temporaries=()
  blob="$(head -c 49152 /dev/zero | od -An -tx1 -v | tr -d ' \n')"
  for i in $(seq 16); do sim reg add "$key" "Blob$i" REG_BINARY "$blob" >/dev/null || return; done
  shopt -s nullglob
  for i in $(seq "$saves"); do
    temporaries=("$machine"/registry/.HKLM.reg.*)
    before=${#temporaries[@]}
    "$bin/kelvo-sim" --machine "$machine" reg add "$key" Count REG_DWORD "$i" >/dev/null 2>&1 &
    pid=$!
    started+=($pid)
    for j in $(seq 100000); do
      temporaries=("$machine"/registry/.HKLM.reg.*)
      if [ ${#temporaries[@]} -gt "$before" ]; then
        during=$((during + 1))
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
    done
    kill -KILL "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    value="$(sim reg query "$key" 2>"$work/saves.err")"
    grep -q registry "$work/saves.err" && damaged=$((damaged + 1))
    [ "$(grep -c 'Blob' <<<"$value")" = 16 ] || lost=$((lost + 1))
    grep -qE "Count +REG_DWORD +$(printf '0x%x' "$i")\$" <<<"$value" || cut=$((cut + 1))
  done
  temporaries=("$machine"/registry/.HKLM.reg.*)
  shopt -u nullglob
  printf '%-8s %4d registry writes killed, %d during their save: %d cut short, %d hives damaged, %d lost values, %d temporaries left after the next open\n' \
    saves "$saves" "$during" "$cut" "$damaged" "$lost" "${#temporaries[@]}"
  rm -rf "$machine"
}

# kelvo-cli monitors logging every 20 ms, each killed (SIGKILL) 0.5 to 1.5 s after its start:
# rows with another field count than the header's, and logs whose last row has no line end.
run_logs() {
  [ "$logs" -gt 0 ] || return 0
  fresh_machine || return
  local i pid log torn=0 cut=0 rows=0 fields
  for i in $(seq "$logs"); do
    log="$work/log.$i.csv"
    KELVO_MACHINE="$machine" "$bin/kelvo-cli" monitor --poll 20 --duration 30 --log "$log" >/dev/null 2>&1 &
    pid=$!
    started+=($pid)
    sleep "$(printf '0.%03d' $((RANDOM % 1000)))"
    sleep 0.5
    kill -KILL "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    [ -s "$log" ] || continue
    [ "$(tail -c 1 "$log" | od -An -tx1 | tr -d ' ')" = 0a ] || cut=$((cut + 1))
    fields=$(head -1 "$log" | tr -cd ',' | wc -c)
    rows=$((rows + $(wc -l <"$log") - 1))
    torn=$((torn + $(tail -n +2 "$log" | awk -F, -v n="$fields" 'NF - 1 != n' | wc -l)))
    rm -f "$log"
  done
  printf '%-8s %4d monitors killed while logging (%d rows): %d rows torn, %d logs cut inside a row\n' \
    logs "$logs" "$rows" "$torn" "$cut"
  rm -rf "$machine"
}

echo "reliability on $(nproc) processors, $(date -u +%FT%TZ)"
run_kills 2>/dev/null  # without the shell's notices of the killed programs
run_stops
run_loads
run_starts
run_planted
run_busy
run_saves 2>/dev/null
run_logs 2>/dev/null
