#!/usr/bin/env bash
# The command harness routes the go flavour to the Go engine program.
# Needs the test core that chooses engine programs; while the build still has
# its placeholder ("... not available yet") the test reports itself skipped.
set -u
invoke=$1
out=$("$invoke" test_regex '{"pattern":"a","text":"banana","flags":"","flavor":"go"}' 2>&1)
status=$?
if [[ $out == *"not available yet"* ]]; then
  echo "skipped: the test core is not in this build: $out"
  exit 77
fi
want='[{"match":"a","index":1,"groups":{},"captures":[],"engine_note":"authentic-go"},{"match":"a","index":3,"groups":{},"captures":[],"engine_note":"authentic-go"},{"match":"a","index":5,"groups":{},"captures":[],"engine_note":"authentic-go"}]'
if [[ $status != 0 || $out != "$want" ]]; then
  echo "FAIL: status $status, output $out" >&2
  exit 1
fi
