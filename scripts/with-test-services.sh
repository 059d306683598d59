#!/usr/bin/env bash
# Runs a command with the services the tests use: an unlocked gnome-keyring
# in the current D-Bus session and an Xvfb display. Both end with the command.
set -euo pipefail

keyring_dir=$(mktemp -d)
export XDG_DATA_HOME=${XDG_DATA_HOME_FOR_TESTS:-$keyring_dir/data}
mkdir -p "$XDG_DATA_HOME" "$keyring_dir/control"
# A runtime folder of the run's own, for the services the bus starts too:
# the accessibility bus launcher puts its socket there, and launchers of
# test runs side by side would otherwise take one shared path from each other.
export XDG_RUNTIME_DIR="$keyring_dir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-update-activation-environment XDG_RUNTIME_DIR
# A throw-away password: the keyring lives and dies with this test run. The
# daemon has its own control folder and is ended by its process id, so test
# runs side by side (each in its own D-Bus session) keep their own keyring.
head -c 24 /dev/urandom | base64 |
  gnome-keyring-daemon --foreground --unlock --components=secrets \
    --control-directory="$keyring_dir/control" >/dev/null 2>&1 &
keyring_pid=$!
export GNOME_KEYRING_CONTROL="$keyring_dir/control"
# The daemon claims its bus name a few milliseconds after it starts; a
# request sent before that would start a second, empty keyring.
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.05
done

display=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=$n; break; fi
done
# -noreset: a server that resets when its last client leaves does not serve
# a program that connects during the reset. -r: no key autorepeat, which a
# key released late on a loaded machine would set off.
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp -noreset -r >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"

cleanup() {
  kill "$xvfb_pid" "$keyring_pid" 2>/dev/null || true
  wait "$keyring_pid" 2>/dev/null || true
  rm -rf "$keyring_dir"
}
trap cleanup EXIT

status=0
"$@" || status=$?
exit $status
