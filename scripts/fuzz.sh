#!/usr/bin/env bash
# Builds the fuzz targets (the ACPI table readers, the WMI node chain, the profile reader, the
# CSV log reader, the hive's text form) with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/ (KELVO_FUZZ_BUILD_DIR moves it), then runs
# each for SECONDS (default 60), all at the same time, each on its own processor when there are
# enough, with inputs of any length up to the limit from the start (a short run never grows to
# them): 4 KiB, and 256 KiB for the profile reader.
# The corpora grow in build-fuzz/corpus/, findings are left in build-fuzz/findings/ and each
# run's output in build-fuzz/logs/; the exit status is non-zero when a target found one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/deps.sh" clang libclang-rt-dev
build="${KELVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=(dsdt_scan acpi_registry wmi_nodes profile log_reader hive_round_trip)
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link" >&2
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}" >&2
mkdir -p "$build/findings" "$build/logs"

# The targets' machines and other temporary files go to a folder of this run's own, in memory
# when there is a shared-memory file system (the machine syncs each registry write to disk,
# which would otherwise bound the registry target to a few dozen inputs a second).
scratch_parent="$build"
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
TMPDIR="$(mktemp -d "$scratch_parent/kelvo-fuzz-run.XXXXXX")"
export TMPDIR
pids=()
finish() {
  # Runs still going (the script was interrupted) end with it.
  if [ ${#pids[@]} -gt 0 ]; then kill "${pids[@]}" 2>/dev/null || true; fi
  rm -rf "$TMPDIR"
}
trap finish EXIT

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s (output in $build/logs/$target.log)" >&2
  # Inputs to start from, read only: the shipped profiles, a log as the tool writes it.
  seeds=()
  # Inputs are cut at 4 KiB, but a profile's at 256 KiB: keys and tables nested deep enough to
  # end a program in the TOML library's recursion take 100 KB and more.
  max_len=4096
  case "$target" in
    profile)
      max_len=262144
      # Besides the shipped profiles, a key, a header and an inline table nested past what the
      # reader reads, which mutations can take deeper still.
      deep="$build/seeds/profile"
      mkdir -p "$deep"
      python3 - "$deep" <<'PY'
import sys
d = sys.argv[1]
key = ".".join(["a"] * 60000)
open(f"{d}/deep-key.toml", "w").write(f"[thermal]\n{key} = 1\n")
open(f"{d}/deep-header.toml", "w").write(f"[[{key}]]\n")
open(f"{d}/deep-inline.toml", "w").write("a = " + "{b = " * 100 + "1" + "}" * 100 + "\n")
PY
      seeds=("$root/profiles" "$deep")
      ;;
    log_reader) seeds=("$root/tests/fuzz/seeds/log_reader") ;;
  esac
  # A target with a dictionary of its own uses it, the ACPI table readers share theirs; the
  # WMI chain's inputs are plain bytes.
  dict=()
  if [ -f "$root/tests/fuzz/$target.dict" ]; then
    dict=(-dict="$root/tests/fuzz/$target.dict")
  elif [ "$target" != wmi_nodes ]; then
    dict=(-dict="$root/tests/fuzz/acpi.dict")
  fi
  "$build/bin/${target}_fuzz" -max_total_time="$seconds" "${dict[@]}" -max_len="$max_len" \
    -len_control=0 -artifact_prefix="$build/findings/$target-" -print_final_stats=1 "$corpus" \
    "${seeds[@]}" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "== $target: no finding" >&2
    # The last coverage line and the final statistics.
    { grep -E '^#[0-9]+' "$build/logs/$target.log" | tail -n 1; grep '^stat::' "$build/logs/$target.log"; } >&2 || true
  else
    echo "== $target: FAILED" >&2
    cat "$build/logs/$target.log" >&2
    status=1
  fi
done
exit $status
