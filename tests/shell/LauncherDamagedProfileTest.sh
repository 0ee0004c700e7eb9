#!/usr/bin/env bash
# The launcher (through scripts/run) on a profile with a damaged file: the profile update
# reports the file and steps aside, and the program starts and names the file in its own
# message (whose box then waits; a termination request ends the program).
set -euo pipefail
source_dir="$1"
build_dir="$2"
tmp="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$tmp/err" ] && cat "$tmp/err" >&2; exit 1; }
export XDG_DATA_HOME="$tmp/data"
export QN_BUILD_DIR="$build_dir"
export QN_RUN_NO_BUILD=1
export QT_QPA_PLATFORM=offscreen
profile="$XDG_DATA_HOME/qncatalogue"

bash "$source_dir/scripts/run" --setup-only > /dev/null
sed -i 's|<FirstRun>true</FirstRun>|<FirstRun>false</FirstRun>|' "$profile/QNConfiguration.xml"

for file in QNUser.xml QNDataElements.xml QNConfiguration.xml; do
  cp "$profile/$file" "$tmp/whole"
  size="$(stat -c %s "$tmp/whole")"
  head -c $((size / 2)) "$tmp/whole" > "$profile/$file"
  cp "$profile/$file" "$tmp/cut"

  bash "$source_dir/scripts/run" > "$tmp/out" 2> "$tmp/err" &
  pid=$!
  for _ in $(seq 1 150); do
    grep -q "Start-up: cannot read .*$file" "$tmp/err" && break
    kill -0 "$pid" 2>/dev/null || fail "$file: the start ended before the program's message"
    sleep 0.2
  done
  grep -q "Start-up: cannot read .*$file" "$tmp/err" || fail "$file: the program did not name the file"
  grep -q "^profile: .*$file" "$tmp/err" || fail "$file: the update step did not report the file"
  grep -q "the program says what is wrong" "$tmp/err" || fail "$file: the launcher did not step aside in words"
  kill -TERM "$pid"
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "$file: the program did not end on a termination request"
  wait "$pid" || true
  pid=""
  # Not answered: the damaged file is as it was.
  cmp -s "$profile/$file" "$tmp/cut" || fail "$file: changed without an answer"
  cp "$tmp/whole" "$profile/$file"
done
echo "launcher with a damaged profile: ok"
