#!/usr/bin/env bash
# Runs a command with the services the tests use: an unlocked gnome-keyring
# in the current D-Bus session and an Xvfb display. Both end with the command.
set -euo pipefail

keyring_dir=$(mktemp -d)
export XDG_DATA_HOME=${XDG_DATA_HOME_FOR_TESTS:-$keyring_dir/data}
mkdir -p "$XDG_DATA_HOME"
# A private runtime folder, so the daemon's control socket is this run's own
# and two test runs on one machine never share or end each other's keyring.
export XDG_RUNTIME_DIR=$keyring_dir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A throw-away password: the keyring lives and dies with this test run.
eval "$(head -c 24 /dev/urandom | base64 | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
# The daemon claims its bus name a few milliseconds after it returns; a
# request sent before that would start a second, empty keyring.
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.05
done
keyring_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
  awk '/uint32/ {print $2}') || true

# Xvfb picks a free display itself and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$keyring_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 600); do [[ -s $keyring_dir/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$keyring_dir/display")"

cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  [[ -n ${keyring_pid:-} ]] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$keyring_dir"
}
trap cleanup EXIT

status=0
"$@" || status=$?
exit $status
