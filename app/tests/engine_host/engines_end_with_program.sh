#!/usr/bin/env bash
# No engine program outlives the program that started it, however that
# program ends (returning from main, crashing, or SIGKILL), whether its
# engines sit idle or are busy in a catastrophic match that never reads its
# input again. Checked for the stand-in and for real engine programs,
# interpreters started by launchers included.
# Usage: engines_end_with_program.sh DRIVER
set -u
driver=$1
fail=0
tmp=$(mktemp -d)
driver_pid=
trap '[[ -n $driver_pid ]] && kill -9 "$driver_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
ulimit -c 0  # the crash case aborts
ticks=$(getconf CLK_TCK)

# The driver runs in a session of its own; every process it starts, and every
# process those start, belongs to that session. A process that has ended may
# linger as a zombie when nothing reaps orphans here: it counts as gone.
session_of() {  # pid: its session id, empty if it is gone
  local rest fields
  { read -r rest <"/proc/$1/stat"; } 2>/dev/null || return
  rest=${rest##*) }  # the fields after the command name
  read -r -a fields <<<"$rest"
  echo "${fields[3]}"
}

session_members() {  # sid: "pid cpu-ticks" per live member
  local stat rest fields
  [[ $1 =~ ^[0-9]+$ ]] && (($1 > 1)) || return
  for stat in /proc/[0-9]*/stat; do
    { read -r rest <"$stat"; } 2>/dev/null || continue
    rest=${rest##*) }  # the fields after the command name
    read -r -a fields <<<"$rest"
    # fields[0] is the state, [3] the session, [11] and [12] the CPU times
    [[ ${fields[3]} == "$1" && ${fields[0]} != Z ]] || continue
    local pid=${stat#/proc/}
    echo "${pid%/stat} $((fields[11] + fields[12]))"
  done
}

# Waits up to SECONDS for a condition command to succeed.
wait_for() {  # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

session_empty() { [[ -z $(session_members "$1") ]]; }
# At least N members that have each used a fifth of a second of processor
# time: engines busy in their match rather than starting up.
busy_members() {  # sid n
  local count=0 pid cpu
  while read -r pid cpu; do
    ((cpu * 5 >= ticks)) && count=$((count + 1))
  done < <(session_members "$1")
  ((count >= $2))
}

check() {  # name state ending kind...
  local name=$1 state=$2 ending=$3
  shift 3
  # Emptied here, before the driver starts: the previous check's output would
  # otherwise pass for this driver's before its shell has even opened the file.
  : >"$tmp/out"
  setsid "$driver" "$state" "$@" >"$tmp/out" 2>"$tmp/err" &
  driver_pid=$!
  if ! wait_for 60 grep -qs . "$tmp/out"; then
    echo "FAIL $name: driver did not start its engines: $(cat "$tmp/err")" >&2
    kill -9 "$driver_pid" 2>/dev/null
    fail=1
    return
  fi
  # setsid makes the driver the leader of a new session: its id is the
  # driver's. Anything else and this test must not go looking for members.
  local sid
  sid=$(session_of "$driver_pid")
  if [[ $sid != "$driver_pid" ]]; then
    echo "FAIL $name: the driver is not in a session of its own (session '$sid')" >&2
    kill -9 "$driver_pid" 2>/dev/null
    fail=1
    return
  fi
  if [[ $state == busy ]] && ! wait_for 60 busy_members "$sid" "$#"; then
    echo "FAIL $name: engines never got busy: $(session_members "$sid" | tr '\n' ' ')" >&2
    fail=1
  fi
  case $ending in
    exit) kill -USR1 "$driver_pid" ;;
    crash) kill -USR2 "$driver_pid" ;;
    kill) kill -9 "$driver_pid" ;;
  esac
  wait "$driver_pid" 2>/dev/null
  driver_pid=
  if ! wait_for 30 session_empty "$sid"; then
    echo "FAIL $name: still running after the driver ended:" >&2
    local pid cpu
    while read -r pid cpu; do
      echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
      [[ $(session_of "$pid") == "$sid" ]] && kill -9 "$pid" 2>/dev/null
    done < <(session_members "$sid")
    fail=1
  else
    echo "ok $name"
  fi
}

check "idle engines, driver exits" idle exit go shell
check "idle engines, driver killed" idle kill go shell
check "busy engine, driver exits" busy exit shell
check "busy engine, driver crashes" busy crash shell
# Real engine programs: an interpreter behind a launcher, and Mono.
real=(shell python)
[[ -x $(dirname "$driver")/tavelbrook-csharp-engine ]] && real+=(csharp)
check "busy real engines, driver killed" busy kill "${real[@]}"

exit $fail
