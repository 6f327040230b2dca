#!/usr/bin/env bash
# No program or library looks for libraries in the directory it is run from: every RPATH and
# RUNPATH entry of every ELF program and shared library below the given directories is an
# absolute directory or one below $ORIGIN. An empty entry, as a relative one, is read by the
# loader as the current directory (or relative to it).
#
# run_paths.sh READELF DIR... [--require FILE]...: each FILE must be among the ELF files checked.
set -euo pipefail
readelf="$1"
shift
dirs=() required=()
while [ $# -gt 0 ]; do
  if [ "$1" = --require ]; then
    required+=("$2")
    shift 2
  else
    dirs+=("$1")
    shift
  fi
done

bad=0 checked=()
# Programs and shared libraries (executable or named *.so*), not objects or archives, outside
# CMake's own scratch folders (its compiler probes).
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  case "$("$readelf" -h "$file" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" in
    EXEC | DYN) ;;
    *) continue ;;
  esac
  checked+=("$(realpath "$file" 2>/dev/null || echo "$file")")  # gone meanwhile: as found
  while IFS= read -r paths; do
    # With ':' as the separator every empty entry is kept as a field; the ':' appended makes
    # the last one count too.
    IFS=: read -r -a entries <<<"$paths:"
    for entry in "${entries[@]}"; do
      case "$entry" in
        '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'* | /*) continue ;;
        '') echo "$file: an empty run path entry (the current directory) in [$paths]" >&2 ;;
        *) echo "$file: a relative run path entry \"$entry\" in [$paths]" >&2 ;;
      esac
      bad=1
      break
    done
  done < <("$readelf" -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
done < <(find "${dirs[@]}" -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print0)

for file in "${required[@]}"; do
  file="$(realpath "$file")"
  printf '%s\n' "${checked[@]}" | grep -qxF "$file" || {
    echo "$file was not checked" >&2
    bad=1
  }
done
echo "${#checked[@]} programs and libraries checked"
exit $bad
