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
#   holders kelvo-sim boot and off under a running window and under a running kelvo-cli test
#           (boot, off, boot --profile hot-room in turn): refused and accepted ones, and the
#           test's false throttle verdicts (exit 3)
#   links   each machine file (the hives, profile.toml, the hardware state, the kernel image)
#           a link to a file outside the machine, then reg add and boot: targets overwritten
#   deepkeys boot --profile and play of files with a 100,000-part dotted key or table header:
#           crashes (exit >= 128) and clean refusals
#   fulldisk a small full tmpfs (skipped, with the reason, where it cannot be mounted): SIGBUS
#           deaths at start; a logged test filling it: SIGBUS deaths, rows lost with exit 0,
#           failures reported
#   boxsig  SIGTERM, SIGINT and SIGHUP to kelvo with a start-up box open (win98, not-admin):
#           kelvos still alive 10 s later
#   lostwork a kelvo-cli test's workload killed or stopped (SIGSTOP) during its level: false
#           throttle verdicts (exit 3)
# Usage: bench/reliability.sh [KILLS] [STOPS] [LOADS] [STARTS] [BUSY] [SAVES] [LOGS] [HOLDERS]
#                             [LINKS] [DEEPKEYS] [FULLDISK] [BOXSIG] [LOSTWORK]
#        (defaults 40 20 20 20 20 100 20 3 1 2 3 1 6: a few minutes in all; 0 skips a case)
# Needs a build (scripts/build.sh); KELVO_BUILD_DIR moves it.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KELVO_BUILD_DIR:-$root/build}/bin"
kills="${1:-40}" stops="${2:-20}" loads="${3:-20}" starts="${4:-20}"
busy="${5:-20}" saves="${6:-100}" logs="${7:-20}"
holders="${8:-3}" links="${9:-1}" deepkeys="${10:-2}" fulldisk="${11:-3}" boxsig="${12:-1}"
lostwork="${13:-6}"
ulimit -c 0  # the crashes it counts leave no core files
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d)"
# shellcheck source=bench/started_processes.sh
. "$root/bench/started_processes.sh"
trap 'end_started; release_full_disk; rm -rf "$work"' EXIT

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

# Waits up to TENTHS tenths of a second for the process PID to end: waited_status is its exit
# status, or "hung" (it is killed then).
wait_for() {
  local i
  for i in $(seq "$2"); do
    if ! kill -0 "$1" 2>/dev/null; then
      { wait "$1"; } 2>/dev/null
      waited_status=$?
      return
    fi
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  { wait "$1"; } 2>/dev/null
  waited_status=hung
}

# Waits up to 20 s for kelvo to end: kelvo_status is its exit status, or "hung".
wait_kelvo() {
  wait_for "$kelvo_pid" 200
  kelvo_status=$waited_status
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

# Waits up to 20 s for processor CPU to run a workload: workload_pid is its process id.
wait_workload() {
  local i
  for i in $(seq 200); do
    workload_pid="$(sim status 2>/dev/null | sed -n "s/^cpu $1 now:.*, workload \([0-9]*\).*/\1/p")"
    [ -n "$workload_pid" ] && return 0
    sleep 0.1
  done
  return 1
}

# A kelvo-cli test with ARGS in the background on the machine: cli_pid.
start_cli_test() {
  KELVO_MACHINE="$machine" "$bin/kelvo-cli" test "$@" >"$work/cli.out" 2>"$work/cli.err" &
  cli_pid=$!
  started+=($cli_pid)
}

# Waits up to 60 s for it to end: cli_status is its exit status, or "hung" (it is killed then).
wait_cli() {
  wait_for "$cli_pid" 600
  cli_status=$waited_status
}

# `kelvo-sim boot` and `off` under a running window, then boot, off and a hot-room boot in turn
# under a running kelvo-cli test of a level that never throttles on the default notebook.
run_holders() {
  [ "$holders" -gt 0 ] || return 0
  local i verb window_refused=0 window_accepted=0 test_refused=0 test_accepted=0 tests=0 throttles=0
  local -a under_test
  for i in $(seq "$holders"); do
    if fresh_machine; then
      start_kelvo
      if wait_pane "Polling Period"; then
        for verb in boot off; do
          if sim "$verb" >/dev/null 2>&1; then
            window_accepted=$((window_accepted + 1))
          else
            window_refused=$((window_refused + 1))
          fi
        done
      fi
      kill -TERM "$kelvo_pid" 2>/dev/null  # ends it in order, as Exit does
      wait_kelvo
      rm -rf "$machine"
    fi
    case $((i % 3)) in
      1) under_test=(boot) ;;
      2) under_test=(off) ;;
      *) under_test=(boot --profile hot-room) ;;
    esac
    fresh_machine || continue
    start_cli_test --levels 50% --cores 0 --duration 3 --poll 100 --poll-for-changes
    if wait_workload 0; then
      sleep 0.5
      if sim "${under_test[@]}" >/dev/null 2>&1; then
        test_accepted=$((test_accepted + 1))
      else
        test_refused=$((test_refused + 1))
      fi
      wait_cli
      tests=$((tests + 1))
      [ "$cli_status" = 3 ] && throttles=$((throttles + 1))
    else
      kill -KILL "$cli_pid" 2>/dev/null
      { wait "$cli_pid"; } 2>/dev/null
    fi
    rm -rf "$machine"
  done
  printf '%-8s %4d boots and offs under a running window: %d refused, %d accepted; %d boots, offs and hot-room boots under a running kelvo-cli test: %d refused, %d accepted, %d false throttle verdicts (exit 3)\n' \
    holders $((window_refused + window_accepted)) "$window_refused" "$window_accepted" "$tests" \
    "$test_refused" "$test_accepted" "$throttles"
}

# Each machine file replaced by a link to a file outside the machine, then a registry write to
# each hive and a boot: link targets whose text changed.
run_links() {
  [ "$links" -gt 0 ] || return 0
  local files=(registry/HKCU.reg registry/HKLM.reg profile.toml hardware.state
    drive_c/WINDOWS/System32/NTOSKRNL.exe)
  local i file target planted=0 overwritten=0 mark="a file outside the machine"
  for i in $(seq "$links"); do
    for file in "${files[@]}"; do
      fresh_machine || continue
      target="$work/outside.$(basename "$file")"
      echo "$mark" >"$target"
      rm -f "$machine/$file" && ln -s "$target" "$machine/$file" || continue
      planted=$((planted + 1))
      sim reg add 'HKCU\Software\Bench' Value REG_DWORD "$i" >/dev/null 2>&1
      sim reg add 'HKLM\Software\Bench' Value REG_DWORD "$i" >/dev/null 2>&1
      sim boot >/dev/null 2>&1
      [ "$(cat "$target" 2>/dev/null)" = "$mark" ] || overwritten=$((overwritten + 1))
      rm -rf "$machine" "$target"
    done
  done
  printf '%-8s %4d links planted at machine files (%s), then reg add to both hives and boot: %d targets overwritten\n' \
    links "$planted" "${files[*]}" "$overwritten"
}

# Profiles and play files of 100,000-part keys, a dotted key and a table header: crashes (exit
# 128 or more), clean refusals, and files taken.
run_deepkeys() {
  [ "$deepkeys" -gt 0 ] || return 0
  fresh_machine || return
  local dotted="$work/dotted.toml" header="$work/header.toml" i file status runs=0
  local crashes=0 refused=0 accepted=0
  awk 'BEGIN { for (i = 1; i < 100000; i++) printf "k."; print "k = 1" }' >"$dotted"
  awk 'BEGIN { printf "["; for (i = 1; i < 100000; i++) printf "k."; print "k]"; print "x = 1" }' >"$header"
  for i in $(seq "$deepkeys"); do
    for file in "$dotted" "$header"; do
      for verb in boot play; do
        if [ "$verb" = boot ]; then
          sim boot --profile "$file" >/dev/null 2>&1
        else
          sim play "$file" >/dev/null 2>&1
        fi
        status=$?
        runs=$((runs + 1))
        if [ "$status" -ge 128 ]; then
          crashes=$((crashes + 1))
        elif [ "$status" -ne 0 ]; then
          refused=$((refused + 1))
        else
          accepted=$((accepted + 1))
        fi
      done
    done
  done
  printf '%-8s %4d boots and plays of 100,000-part keys (dotted key, table header; %d KB): %d crashed (exit >= 128), %d refused cleanly, %d taken\n' \
    deepkeys "$runs" $(($(wc -c <"$dotted") / 1024)) "$crashes" "$refused" "$accepted"
  rm -rf "$machine"
}

full_mount=""
release_full_disk() {
  [ -n "$full_mount" ] && umount "$full_mount" 2>/dev/null
  full_mount=""
}

# Fills the mounted disk, leaving KB kilobytes free.
fill_disk() {
  rm -f "$full_mount/fill"
  dd if=/dev/zero of="$full_mount/fill" bs=64k >/dev/null 2>&1
  [ "$1" -gt 0 ] && truncate -s "-$(($1 * 1024))" "$full_mount/fill"
}

# A small tmpfs filled: kelvo-cli info on a machine kept there; then a logged test whose log
# there fills the disk (its machine elsewhere), its rows against the polls its JSON lines show.
run_fulldisk() {
  [ "$fulldisk" -gt 0 ] || return 0
  local mnt="$work/full" why
  mkdir -p "$mnt"
  if ! why="$(mount -t tmpfs -o size=16m tmpfs "$mnt" 2>&1)"; then
    printf '%-8s skipped: a small tmpfs could not be mounted (%s)\n' fulldisk "${why:-mount refused}"
    return 0
  fi
  full_mount="$mnt"
  local i status polls rows start_sigbus=0 start_refused=0 start_ran=0
  local log_sigbus=0 silent=0 reported=0 otherwise=0
  for i in $(seq "$fulldisk"); do
    rm -rf "${mnt:?}"/*
    machine="$mnt/machine"
    mkdir -p "$machine"
    if sim boot >/dev/null 2>&1; then
      fill_disk 0
      run env KELVO_MACHINE="$machine" "$bin/kelvo-cli" info >/dev/null 2>&1
      status=$?
      if [ "$status" = 135 ]; then
        start_sigbus=$((start_sigbus + 1))
      elif [ "$status" = 0 ]; then
        start_ran=$((start_ran + 1))
      else
        start_refused=$((start_refused + 1))
      fi
    fi
    rm -rf "${mnt:?}"/*
    fresh_machine || continue
    fill_disk 4
    run env KELVO_MACHINE="$machine" "$bin/kelvo-cli" test --levels 50%,55% --cores 0 --duration 2 \
      --poll 20 --log "$mnt/run.csv" --json >"$work/full.jsonl" 2>"$work/full.err"
    status=$?
    polls=$(grep -c '"type":"sample"' "$work/full.jsonl")
    rows=$(($(tail -n +2 "$mnt/run.csv" 2>/dev/null | wc -l)))
    if [ "$status" = 135 ]; then
      log_sigbus=$((log_sigbus + 1))
    elif [ "$status" != 0 ] && grep -qiE 'log|disk|space' "$work/full.err"; then
      reported=$((reported + 1))
    elif [ "$status" = 0 ] && [ "$rows" -lt "$polls" ]; then
      silent=$((silent + 1))
    else
      otherwise=$((otherwise + 1))
    fi
    rm -rf "$machine"
  done
  release_full_disk
  printf '%-8s %4d full disks (16 MB tmpfs): kelvo-cli info at start %d SIGBUS deaths, %d refused, %d ran; logged tests filling it %d SIGBUS deaths, %d silent row losses with exit 0, %d reported failures, %d otherwise\n' \
    fulldisk "$fulldisk" "$start_sigbus" "$start_refused" "$start_ran" "$log_sigbus" "$silent" "$reported" "$otherwise"
}

# SIGTERM, SIGINT and SIGHUP each sent to kelvo while its start-up box is open (Windows 98, a
# user without administrator rights): kelvos still alive 10 s later.
run_boxsig() {
  [ "$boxsig" -gt 0 ] || return 0
  local i profile sig j sent=0 alive=0
  for i in $(seq "$boxsig"); do
    for profile in win98 not-admin; do
      for sig in TERM INT HUP; do
        machine="$(mktemp -d "$work/machine.XXXX")"
        sim boot --profile "$profile" >/dev/null || continue
        start_kelvo
        if sim ui box --timeout 20 >/dev/null 2>&1; then
          sent=$((sent + 1))
          kill -"$sig" "$kelvo_pid" 2>/dev/null
          for j in $(seq 100); do
            kill -0 "$kelvo_pid" 2>/dev/null || break
            sleep 0.1
          done
          kill -0 "$kelvo_pid" 2>/dev/null && alive=$((alive + 1))
        fi
        kill -KILL "$kelvo_pid" 2>/dev/null
        { wait "$kelvo_pid"; } 2>/dev/null
        rm -rf "$machine"
      done
    done
  done
  printf '%-8s %4d signals (SIGTERM, SIGINT, SIGHUP) to kelvo with a start-up box open (win98, not-admin): %d still alive after 10 s\n' \
    boxsig "$sent" "$alive"
}

# kelvo-cli tests with the poll option whose workload is killed or stopped (SIGKILL and SIGSTOP
# in turn) once its level runs: false throttle verdicts (exit 3), and tests ended with 1.
run_lostwork() {
  [ "$lostwork" -gt 0 ] || return 0
  fresh_machine || return
  local i way throttles=0 ended=0 otherwise=0
  for i in $(seq "$lostwork"); do
    way=$([ $((i % 2)) -eq 1 ] && echo KILL || echo STOP)
    start_cli_test --levels 100% --cores 0 --duration 30 --poll 100 --poll-for-changes
    if ! wait_workload 0; then
      otherwise=$((otherwise + 1))
      kill -KILL "$cli_pid" 2>/dev/null
      { wait "$cli_pid"; } 2>/dev/null
      continue
    fi
    sleep 0.5  # the level's first poll has taken its baseline under load
    kill -"$way" "$workload_pid" 2>/dev/null
    wait_cli
    case "$cli_status" in
      3) throttles=$((throttles + 1)) ;;
      1) ended=$((ended + 1)) ;;
      *) otherwise=$((otherwise + 1)) ;;
    esac
  done
  printf '%-8s %4d workloads killed or stopped (SIGKILL and SIGSTOP in turn) during a kelvo-cli test: %d false throttle verdicts (exit 3), %d ended with 1, %d otherwise\n' \
    lostwork "$lostwork" "$throttles" "$ended" "$otherwise"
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
run_holders 2>/dev/null
run_links
run_deepkeys
run_fulldisk 2>/dev/null
run_boxsig 2>/dev/null
run_lostwork 2>/dev/null
