#!/usr/bin/env bash
# Installs what building and testing TavelBrook needs: the Debian packages
# listed in scripts/packages/*.txt and the interface's npm packages.
# Idempotent, and quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(grep -hvE '^\s*(#|$)' scripts/packages/*.txt | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
  # The machine may bring its own Node.js; Debian's is only a fallback.
  if [[ $pkg == nodejs ]] && command -v node >/dev/null && command -v npm >/dev/null; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The interface's packages, reinstalled only when the lock file changed.
if [[ -f package-lock.json ]]; then
  stamp=node_modules/.tavelbrook-lock
  if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
    echo "deps: installing npm packages"
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
    cp package-lock.json "$stamp"
  fi
fi
