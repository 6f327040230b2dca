#!/usr/bin/env bash
# The installed tree and the Debian package work where they are put. `cmake --install` lays the
# build out under a temporary prefix and `cpack` makes the package, which is unpacked with
# `dpkg-deb -x` into a temporary root (nothing is installed system-wide). In each tree the
# layout, the run paths and the desktop entry are checked, then the programs run from the
# tree's bin/ symbolic links, from a directory of their own, on a temporary machine: kelvo-sim
# boots it from a shipped profile, kelvo starts on it with its driver, library and workload
# programs found beside its real location, shows its help file from there, and ends by
# File > Exit with exit status 0; kelvo-cli reports the machine and monitors it briefly.
#
# install_test.sh BUILD_DIR CMAKE CPACK VERSION INSTALL_DIR HELP_SOURCE BUILD_OUTPUT...
# Exit status 77 (skipped) when a BUILD_OUTPUT, a file the install copies, was not built.
set -euo pipefail
checks="$(cd "$(dirname "${BASH_SOURCE[0]}")/../boundaries" && pwd)"

build="$1" cmake="$2" cpack="$3" version="$4" install_dir="$5" help_source="$6"
shift 6
for output in "$@"; do
  if [ ! -f "$output" ]; then
    echo "skipped: this build did not make $output" >&2
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-install.XXXXXX")"
kelvo_pid=""
cleanup() {
  if [ -n "$kelvo_pid" ] && kill -0 "$kelvo_pid" 2>/dev/null; then kill -KILL "$kelvo_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

# Waits up to about 20 s for `check` (a command) to succeed.
wait_for() {
  local what="$1"
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    if [ -n "$kelvo_pid" ] && ! kill -0 "$kelvo_pid" 2>/dev/null; then
      cat "$work/kelvo.log" >&2 || true
      fail "kelvo ended while waiting for $what"
    fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# Everything beside the programs, and the commands in bin/ as relative links to them.
check_layout() {
  local tree="$1" dir="$1/$install_dir"
  for file in kelvo kelvo-cli kelvo-sim libkelvo-platform.so Zelka.dll ObrinBurnixVer1p0.exe DunmarBurnixVer0p3.exe \
              kelvo.sys Zelka.sys kelvo.HLP profiles/default.toml profiles/dunmar.toml; do
    [ -f "$dir/$file" ] || fail "$dir/$file is missing"
  done
  for program in kelvo kelvo-cli kelvo-sim ObrinBurnixVer1p0.exe DunmarBurnixVer0p3.exe; do
    [ -x "$dir/$program" ] || fail "$dir/$program is not executable"
  done
  cmp -s "$help_source" "$dir/kelvo.HLP" || fail "$dir/kelvo.HLP is not the help file"
  for command in kelvo kelvo-cli kelvo-sim; do
    [ -L "$tree/bin/$command" ] || fail "$tree/bin/$command is not a symbolic link"
    local target
    target="$(readlink "$tree/bin/$command")"
    case "$target" in
      /*) fail "$tree/bin/$command links to an absolute path ($target): the tree cannot move" ;;
    esac
    [ "$(realpath "$tree/bin/$command")" = "$(realpath "$dir/$command")" ] ||
      fail "$tree/bin/$command leads to $target, not to $dir/$command"
  done
  # Every program and library finds the others beside itself, never in the build.
  for elf in kelvo kelvo-cli kelvo-sim libkelvo-platform.so Zelka.dll ObrinBurnixVer1p0.exe DunmarBurnixVer0p3.exe; do
    local paths
    paths="$(readelf -d "$dir/$elf" | grep -E '\((RPATH|RUNPATH)\)' || true)"
    case "$paths" in
      *"[\$ORIGIN]"*) ;;
      *) fail "$dir/$elf: run path is not \$ORIGIN: ${paths:-none}" ;;
    esac
  done
  # Nor does anything else of the tree look in the current directory.
  bash "$checks/run_paths.sh" readelf "$tree" --require "$dir/kelvo" >/dev/null ||
    fail "a run path in $tree holds an empty or relative entry"
  [ -f "$tree/share/doc/kelvo/kelvo-cli-lines.schema.json" ] || fail "the JSON lines' schema is not installed"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$tree/share/doc/kelvo/copyright" || fail "no machine-readable copyright file"
  gzip -dc "$tree/share/doc/kelvo/changelog.gz" | sed -n 1p | grep -F "kelvo ($version)" >/dev/null ||
    fail "the changelog does not start with version $version"
  for page in kelvo kelvo-cli kelvo-sim; do
    gzip -dc "$tree/share/man/man1/$page.1.gz" 2>/dev/null | grep '^\.SH OPTIONS' >/dev/null ||
      fail "the manual page of $page is missing or has no options"
  done
  gzip -dc "$tree/share/man/man5/kelvo-profile.5.gz" 2>/dev/null | grep '^\.TH KELVO-PROFILE 5' >/dev/null ||
    fail "the manual page of the profiles, kelvo-profile(5), is missing"
  # Every option of every command is on its program's page, in that command's section.
  local program command option text
  for program in kelvo-cli kelvo-sim; do
    text="$(gzip -dc "$tree/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')"
    for command in $("$tree/bin/$program" --help | sed -n '/^Subcommands:/,$s/^  \([a-z][a-z-]*\) .*/\1/p'); do
      grep -qF ".SS \"$program $command\"" <<<"$text" ||
        fail "the manual page of $program has no section for $command"
      for option in $("$tree/bin/$program" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        sed -n "/^\.SS \"$program $command\"/,/^\.fi/p" <<<"$text" | grep -F -- "$option" >/dev/null ||
          fail "the manual page of $program does not list $command $option"
      done
    done
  done
  local desktop="$tree/share/applications/kelvo.desktop"
  [ -f "$desktop" ] || fail "$desktop is missing"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "$desktop does not validate"
  fi
  for line in "Name=Orvan Kelvo" "Exec=kelvo" "Icon=kelvo" "Categories=System;Monitor;"; do
    grep -qxF "$line" "$desktop" || fail "$desktop lacks \"$line\""
  done
  grep -q '^Comment=.' "$desktop" || fail "$desktop has no comment"
  for size in 16 32 48 256; do
    local icon="$tree/share/icons/hicolor/${size}x${size}/apps/kelvo.png"
    [ "$(head -c 4 "$icon" 2>/dev/null | tail -c 3)" = "PNG" ] || fail "$icon is not a PNG image"
  done
}

# The programs of the tree, started through its bin/ links from a directory of their own.
run_tree() {
  local tree="$1" name="$2"
  local machine="$work/machine-$name" viewed="$work/viewed-$name"
  local sim="$tree/bin/kelvo-sim"
  mkdir -p "$work/cwd-$name"
  cd "$work/cwd-$name"
  export KELVO_MACHINE="$machine"

  # A link to the link, as a user's own bin/ would hold it.
  mkdir -p "$work/elsewhere-$name"
  ln -s "$sim" "$work/elsewhere-$name/kelvo-sim"
  local booted
  booted="$("$work/elsewhere-$name/kelvo-sim" boot --profile default)" || fail "kelvo-sim boot failed: $booted"
  [ "$booted" = "booted $machine from profile default" ] || fail "kelvo-sim boot said: $booted"
  local status
  status="$("$sim" status)" || fail "kelvo-sim status failed"
  for line in "machine: $machine" "profile: default - Obrin-class dual-core notebook, well cooled: a dual-core TDP% load settles below TjMax" "power: on" "processors: 2"; do
    grep -qxF "$line" <<<"$status" || fail "kelvo-sim status lacks \"$line\": $status"
  done

  cat >"$work/viewer.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$1" > "\$KELVO_VIEWED.tmp" && mv "\$KELVO_VIEWED.tmp" "\$KELVO_VIEWED"
EOF
  chmod +x "$work/viewer.sh"
  KELVO_VIEWED="$viewed" KELVO_HELP_VIEWER="$work/viewer.sh" QT_QPA_PLATFORM=offscreen \
    "$tree/bin/kelvo" >"$work/kelvo.log" 2>&1 &
  kelvo_pid=$!

  pane() { "$sim" ui items 102 1001 2>/dev/null; }
  shows() { pane | grep -F "$1" >/dev/null; }
  wait_for "the start-up lines" shows "Polling Period:"
  # The driver, the processor API library and the workload library all answered.
  shows "Driver Version: v" || fail "no driver version in the results pane: $(pane)"
  shows "Workload library returns Context: 0x1" || fail "no workload library context: $(pane)"

  # Help > Contents opens the help file beside the real program.
  "$sim" ui command 102 40027 >/dev/null || fail "Help > Contents could not be chosen"
  wait_for "the help viewer" test -s "$viewed"
  [ "$(realpath "$(cat "$viewed")")" = "$(realpath "$tree/$install_dir/kelvo.HLP")" ] ||
    fail "the help viewer was given $(cat "$viewed"), not $tree/$install_dir/kelvo.HLP"

  # A workload by hand: the workload program is started from beside the real program.
  "$sim" ui select 102 1043 "100%" >/dev/null || fail "the workload level could not be selected"
  "$sim" ui click 102 1006 >/dev/null || fail "the workload Start button could not be clicked"
  wait_for "the workload to start" shows "** Workload Started (Processor 0) **"
  "$sim" ui click 102 1006 >/dev/null || fail "the workload Stop button could not be clicked"
  wait_for "the workload to stop" shows "** Workload Stopped (Processor 0) **"

  "$sim" ui command 102 40001 >/dev/null || fail "File > Exit could not be chosen"
  for _ in $(seq 200); do
    kill -0 "$kelvo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$kelvo_pid" 2>/dev/null && fail "kelvo did not end after File > Exit"
  local exit_status=0
  wait "$kelvo_pid" || exit_status=$?
  kelvo_pid=""
  [ "$exit_status" -eq 0 ] || { cat "$work/kelvo.log" >&2; fail "kelvo ended with exit status $exit_status"; }
  [ -z "$("$sim" ui list)" ] || fail "windows are left after kelvo ended: $("$sim" ui list)"

  # The console program, from the same links, with the same driver, library and workloads.
  local report
  report="$("$tree/bin/kelvo-cli" info 2>&1)" || fail "kelvo-cli info failed: $report"
  grep -qF "Workload library returns Context: 0x1" <<<"$report" || fail "kelvo-cli info: $report"
  grep -qF "=== System Power Capabilities:" <<<"$report" || fail "kelvo-cli info shows no OSPM settings: $report"
  local monitored
  monitored="$("$tree/bin/kelvo-cli" monitor --poll 100 --duration 1 --json 2>&1)" ||
    fail "kelvo-cli monitor failed: $monitored"
  grep -qF '"type":"sample"' <<<"$monitored" || fail "kelvo-cli monitor wrote no sample: $monitored"
  [ -z "$("$sim" ui list)" ] || fail "windows are left after kelvo-cli ended: $("$sim" ui list)"
  "$sim" off >/dev/null || fail "kelvo-sim off failed"
  unset KELVO_MACHINE
  cd "$work"
}

step "cmake --install into a temporary prefix"
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
check_layout "$work/prefix"
run_tree "$work/prefix" prefix

step "cpack and dpkg-deb -x into a temporary root"
(cd "$build" && "$cpack" --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$work/package"/kelvo_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages named kelvo_*.deb"
deb="${debs[0]}"
[ "$(dpkg-deb -f "$deb" Package)" = "kelvo" ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "Kelvo developers <developers@kelvo.example>" ] ||
  fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
[ "$(dpkg-deb -f "$deb" Recommends)" = "xdg-utils, fonts-liberation" ] || fail "recommends: $(dpkg-deb -f "$deb" Recommends)"
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script: $(cat "$work/control/$script")"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6widgets6 libqt6gui6 libqt6core6 libtomlplusplus3; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
echo "$(basename "$deb"): Depends: $depends"
dpkg-deb -x "$deb" "$work/root"
check_layout "$work/root/usr"
run_tree "$work/root/usr" package

step "ok"
