# Sourced by the bench scripts: every process a script starts in the background goes into
# `started`, and end_started ends those that still run at exit. kelvo and kelvo-cli end their
# workloads themselves. A signal ends a wait for one of them at once.
started=()
end_started() {
  local p
  for p in ${started[@]+"${started[@]}"}; do
    # Still ours: its parent is this shell, so the id was not taken by somebody else's process.
    [ "$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | cut -d' ' -f2)" = "$$" ] && kill -KILL "$p" 2>/dev/null
  done
}
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
