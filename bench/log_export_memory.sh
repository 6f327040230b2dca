#!/usr/bin/env bash
# Peak memory of `kelvo-cli log`: writes a CSV log of the tool's own form (three runs, two zones,
# rows a second apart across midnights, a few lines that are no rows) of about MB megabytes,
# converts it to CSV and to JSON lines with each kelvo-cli given (build/bin/kelvo-cli by
# default) and prints the peak resident set size /usr/bin/time reports, beside the log's size.
#   bench/log_export_memory.sh [MB] [KELVO_CLI...]
# Compare two builds by giving both programs; their outputs are compared byte for byte too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mb="${1:-134}"
shift || true
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("${KELVO_BUILD_DIR:-$root/build}/bin/kelvo-cli")
[ -x /usr/bin/time ] || "$root/scripts/deps.sh" time

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/big.csv"
python3 - "$log" "$mb" <<'PY'
import sys
path, mb = sys.argv[1], int(sys.argv[2])
header = ("Time:,    MHz(Processor 0),   MHz(Processor 1),   DTS(Processor 0),   DTS(Processor 1),"
          "TZ Num,   Temp \xb0C,    TC1,    TC2,   PSV \xb0C,   CRT: \xb0C,"
          "TZ Num,   Temp \xb0C,    TC1,    TC2,   PSV \xb0C,   CRT: \xb0C,\r\n").encode("cp1252")
target, written, second, run = mb * 1000 * 1000, 0, 8 * 3600, 0
with open(path, "wb") as out:
    while written < target:
        if written >= run * target // 3:  # three runs, appended
            run += 1
            out.write(header); written += len(header)
        clock = second % 86400
        mod = " On Demand Clock Modulation detected," if second % 97 == 0 else ""
        row = ("%d:%02d:%02d, %d, %d, %d, %d,%s  0, %d, 2, 5, 90.0, 100.0,  1, %d, 2, 5, 88.0, 98.0,\r\n"
               % (clock // 3600, clock // 60 % 60, clock % 60, 2000 - second % 2 * 1000, 1000,
                  40 + second % 50, 0 if second % 13 == 0 else 39 + second % 50, mod,
                  45 + second % 30, 44 + second % 30)).encode("ascii")
        if second % 10007 == 0:
            row = b"a line that is no row\r\n"
        out.write(row); written += len(row)
        second += 1
PY
size=$(stat -c %s "$log")
echo "log: $((size / 1000000)) MB ($size bytes)"
first=""
for program in "${programs[@]}"; do
  for to in csv jsonl; do
    out="$work/out.$to"
    /usr/bin/time -v -o "$work/time.txt" "$program" log "$log" --to "$to" > "$out" 2> "$work/err.txt"
    rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    printf '%s --to %-5s peak RSS %6d MB (%.2fx the log), %s, %s\n' "$program" "$to" \
      $((rss_kb / 1000)) "$(awk -v r="$rss_kb" -v s="$size" 'BEGIN { print r * 1000 / s }')" "$wall" "$(cat "$work/err.txt")"
    sum="$(sha256sum < "$out" | cut -c1-16)"
    if [ -z "$first" ]; then
      eval "first_$to=$sum"
    else
      eval "[ \"\$first_$to\" = \"$sum\" ]" && echo "  output as the first program's" \
        || echo "  output DIFFERS from the first program's"
    fi
  done
  first=1
done
