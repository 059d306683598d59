#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under ctest.
# Starts what the tests need: a private D-Bus session with an unlocked
# keyring, and an X server for the desktop-window tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec dbus-run-session -- scripts/with-test-services.sh ctest --test-dir build --output-on-failure \
  --parallel "$(nproc)" "$@"
