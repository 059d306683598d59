#!/usr/bin/env bash
# The command-line harness: results on standard output with exit 0, errors
# with exit 1, and no call that ends the harness any other way.
set -u
invoke=$1
fail=0

check() {  # name expected-status expected-output command args...
  local name=$1 want_status=$2 want_out=$3
  shift 3
  local out status
  out=$("$invoke" "$@" 2>/dev/null)
  status=$?
  if [[ $status != "$want_status" || $out != "$want_out" ]]; then
    echo "FAIL $name: status $status, output $out" >&2
    fail=1
  fi
}

check "available rust" 0 true engine_available_for_flavor '{"flavor":"rust"}'
check "available javascript" 0 false engine_available_for_flavor '{"flavor":"javascript"}'
check "unknown command" 1 '"Command no_such_cmd not found"' no_such_cmd '{}'
check "missing flags" 1 '"invalid args `flags` for command `test_regex`: command test_regex missing required key flags"' \
  test_regex '{"pattern":"a","text":"a"}'
check "bad JSON" 1 '"invalid arguments JSON: [json.exception.parse_error.101] parse error at line 1, column 3: syntax error while parsing object key - invalid literal; last read: '"'"'{no'"'"'; expected string literal"' \
  test_regex '{nope'

# Invalid UTF-8 inside a JSON string is refused as bad JSON, never a crash.
out=$("$invoke" test_regex $'{"pattern":"\xff","text":"","flags":""}' 2>/dev/null)
status=$?
if [[ $status != 1 || $out != '"invalid arguments JSON:'* ]]; then
  echo "FAIL invalid utf-8: status $status, output $out" >&2
  fail=1
fi

exit $fail
