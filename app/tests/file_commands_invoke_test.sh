#!/usr/bin/env bash
# The file commands as the interface calls them: results and errors as JSON
# text, exit 0 for success and 1 for failure. HOME is a throw-away folder.
set -u
invoke=$1
fail=0
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
base=$(cd "$base" && pwd -P)
export HOME=$base/home
mkdir -p "$HOME/Documents" "$HOME/notes/.private" "$base/outside"

check() {  # name expected-status expected-output command args
  local name=$1 want_status=$2 want_out=$3 out status
  out=$("$invoke" "$4" "$5" 2>/dev/null)
  status=$?
  if [[ $status != "$want_status" || $out != "$want_out" ]]; then
    echo "FAIL $name: status $status, output $out" >&2
    fail=1
  fi
}

check "write text" 0 null write_file_text "{\"path\":\"$HOME/Documents/d.svg\",\"contents\":\"<svg/>\"}"
[[ $(cat "$HOME/Documents/d.svg") == "<svg/>" ]] || { echo "FAIL written text" >&2; fail=1; }
check "write bytes" 0 null write_file_bytes "{\"path\":\"$HOME/Documents/d.png\",\"data\":[137,80,78,71]}"
[[ $(od -An -tu1 "$HOME/Documents/d.png" | tr -s ' ') == " 137 80 78 71" ]] || { echo "FAIL written bytes" >&2; fail=1; }
check "write hidden" 1 '"Cannot write to hidden file or directory: .private"' \
  write_file_text "{\"path\":\"$HOME/notes/.private/x\",\"contents\":\"\"}"
check "write outside" 1 '"Path is outside the allowed user-home root"' \
  write_file_text "{\"path\":\"$base/outside/x\",\"contents\":\"\"}"

printf 'one\r\nTwo\n' > "$HOME/notes/.private/a.txt"
check "grep" 0 "[{\"file\":\"$HOME/notes/.private/a.txt\",\"line\":2,\"content\":\"Two\"}]" \
  grep_files "{\"directory\":\"$HOME/notes\",\"pattern\":\"^t\",\"flags\":\"gi\"}"
check "grep outside" 1 '{"kind":"Other","message":"Path is outside the allowed user-home root"}' \
  grep_files "{\"directory\":\"$base/outside\",\"pattern\":\"x\",\"flags\":\"\"}"

check "index" 0 null update_spotlight_index '{"patterns":[{"id":"p1","name":"N","pattern":"a+","tags":["t"]}]}'
[[ $(cat "$HOME/Documents/TavelBrook Patterns/p1.txt") == $'TavelBrook Pattern: N\nRegex: a+\nTags: t' ]] ||
  { echo "FAIL index file" >&2; fail=1; }

exit $fail
