#!/usr/bin/env bash
# Builds the checker with Go (standard library only, no download) and runs it
# against the engine program: run_engine_check.sh GO BUILD-DIR ENGINE
set -euo pipefail
go=$1 out=$2 engine=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
(cd "$here/enginecheck" && GOPROXY=off "$go" build -o "$out/enginecheck" .)
exec "$out/enginecheck" "$engine" "$here/cases.txt"
