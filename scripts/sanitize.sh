#!/usr/bin/env bash
# Builds the test programs with sanitizers (g++) and runs their tests, and only theirs, with
# CTest; extra arguments go to ctest.
#   scripts/sanitize.sh [ARGS]           address and undefined behaviour, into build-asan/
#                                        (KELVO_ASAN_BUILD_DIR moves it)
#   scripts/sanitize.sh --thread [ARGS]  data races, over the unit, component and platform
#                                        tests, into build-tsan/ (KELVO_TSAN_BUILD_DIR moves it)
# Everything the tests start or load (the platform library, Zelka.dll, the workload programs,
# zelka_client, kelvo-sim, kelvo) comes from the same build, so it carries the same runtime;
# children inherit the options below, and a finding in any of them ends that process and fails
# the test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="$(nproc)"
mode=address
if [ "${1:-}" = "--thread" ]; then
  mode=thread
  shift
fi

if [ "$mode" = address ]; then
  build="${KELVO_ASAN_BUILD_DIR:-$root/build-asan}"
  # The test programs built and run here; what they start or load is built with them. kelvo's
  # end-to-end program is left out: under the sanitizers its timed workload tests run past
  # their time limits.
  targets=(
    platform_unit_tests
    platform_tests
    platform_load_tests
    kelvo_unit_tests
    kelvo_component_tests
    zelka_tests
    workload_unit_tests
    workload_tests
    kelvo_sim_cli_tests
    kelvo_sim_ui_tests
    qt_front_end_tests
    kelvo_screen_tests
  )
  sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
else
  build="${KELVO_TSAN_BUILD_DIR:-$root/build-tsan}"
  # The programs whose tests run worker threads: against the shared state and the machine, and
  # the log reader's loading thread among the unit tests.
  targets=(platform_unit_tests platform_tests kelvo_unit_tests kelvo_component_tests)
  sanitize="-fsanitize=thread"
fi

mkdir -p "$build"
if [ "$mode" = address ]; then
  # Leaks of the system's libraries, not of ours: fontconfig keeps its caches to the end of the
  # process, whatever Qt does with it.
  suppressions="$build/lsan.supp"
  # Zelka.dll's driver object is made at its first attach and never destroyed (destroying it
  # would stop a driver other programs still use); once the library is unloaded it shows as a
  # leak allocated under the loader's call into the library.
  cat >"$suppressions" <<'EOF'
leak:libfontconfig.so
leak:platform::loader::load_library
EOF
  # A finding ends the process at once, a leak when it exits.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
else
  # Releasing a machine mutex this thread does not hold is answered with a failure, as the OS
  # does (its tests do so on purpose); the runtime would report the attempt as misuse.
  suppressions="$build/tsan.supp"
  cat >"$suppressions" <<'EOF'
mutex:platform::Mutex::release
EOF
  # A race ends the process at once.
  export TSAN_OPTIONS="suppressions=$suppressions:halt_on_error=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
fi

# Unoptimised, with line tables only: compiling is most of this script's time, and the optimiser
# would only bring back the compiler's flow warnings (uninitialised use, overflowing memset),
# which are false alarms on sanitized code; the main build keeps them as errors. Configuring
# again is cheap and keeps the flags those of this script.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >&2
# Listing each program's tests runs it, sanitized, as part of the build.
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >&2

# A CTest directory of its own that takes in each program's listed tests; a program whose listing
# is missing shows as a failing "<target>_NOT_BUILT" test. A program whose tests moved to another
# folder of tests/ leaves its old listing behind in a build made before: the newest is its own.
tests="$build/sanitized-tests"
mkdir -p "$tests"
{
  echo "# Written by scripts/sanitize.sh: the tests of the sanitized programs."
  for t in "${targets[@]}"; do
    include="$(find "$build/tests" -name "$t\[*\]_include.cmake" -printf '%T@ %p\n' | sort -n | tail -n 1 |
      cut -d' ' -f2-)"
    if [ -z "$include" ]; then
      echo "sanitize.sh: no tests listed for $t" >&2
      exit 1
    fi
    echo "include(\"$include\")"
  done
} >"$tests/CTestTestfile.cmake.new"
mv "$tests/CTestTestfile.cmake.new" "$tests/CTestTestfile.cmake"
cd "$tests"
ctest --output-on-failure -j "$jobs" "$@"
