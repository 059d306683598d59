#!/usr/bin/env bash
# Runs a command with the services the tests use: an unlocked gnome-keyring
# in the current D-Bus session and an Xvfb display. Both end with the command.
set -euo pipefail

keyring_dir=$(mktemp -d)
export XDG_DATA_HOME=${XDG_DATA_HOME_FOR_TESTS:-$keyring_dir/data}
mkdir -p "$XDG_DATA_HOME"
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

display=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=$n; break; fi
done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"

cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  pkill -u "$(id -u)" -f "gnome-keyring-daemon --unlock" 2>/dev/null || true
  rm -rf "$keyring_dir"
}
trap cleanup EXIT

status=0
"$@" || status=$?
exit $status
