#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers into build-fuzz/, then runs each for SECONDS (default 60). Findings are left in
# build-fuzz/findings/; the exit status is non-zero when a target found one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/deps.sh" clang libclang-rt-dev
build="${KELVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link" >&2
fi
cmake --build "$build" -j "$(nproc)" --target dsdt_scan_fuzz acpi_registry_fuzz >&2
mkdir -p "$build/findings"
status=0
for target in dsdt_scan acpi_registry; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s" >&2
  "$build/bin/${target}_fuzz" -max_total_time="$seconds" -dict="$root/tests/fuzz/acpi.dict" -max_len=4096 \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 "$corpus" || status=1
done
exit $status
