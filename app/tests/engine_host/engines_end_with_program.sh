#!/usr/bin/env bash
# No engine program outlives the program that started it, whether that
# program returns normally or is killed: each engine sees the end of its
# standard input and exits. Usage: engines_end_with_program.sh DRIVER
set -u
driver=$1
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An exited process may linger as a zombie when nothing reaps orphans here.
gone() { [[ ! -e /proc/$1 ]] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

wait_gone() {  # mode pid...
  local mode=$1 pid
  shift
  for pid in "$@"; do
    for _ in $(seq 50); do gone "$pid" && break; sleep 0.1; done
    if ! gone "$pid"; then
      echo "FAIL $mode: engine $pid still running after its starter ended" >&2
      kill -9 "$pid" 2>/dev/null
      fail=1
    fi
  done
}

pids=$("$driver" exit) || { echo "FAIL exit: driver failed" >&2; exit 1; }
[[ $(wc -w <<<"$pids") == 2 ]] || { echo "FAIL exit: pids '$pids'" >&2; exit 1; }
wait_gone exit $pids

"$driver" wait >"$tmp/pids" &
driver_pid=$!
for _ in $(seq 100); do [[ -s $tmp/pids ]] && break; sleep 0.1; done
read -r -a pids <"$tmp/pids"
[[ ${#pids[@]} == 2 ]] || { echo "FAIL kill: pids '${pids[*]}'" >&2; kill -9 $driver_pid; exit 1; }
kill -9 $driver_pid
wait $driver_pid 2>/dev/null
wait_gone kill "${pids[@]}"

exit $fail
