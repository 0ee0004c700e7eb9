#!/usr/bin/env bash
# The program on a virtual display that goes away while a picture it was asked to open is shown:
# it ends in order (no crash, the catalogue backed up with the picture, the lock left clean),
# and its start draws no warning from Qt. Skipped where no Xvfb is installed.
set -euo pipefail
source_dir="$1"
build_dir="$2"
command -v Xvfb > /dev/null || { echo "no Xvfb: skipped"; exit 77; }
tmp="$(mktemp -d)"
pid=""
xpid=""
cleanup() {
  for p in "$pid" "$xpid"; do
    if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then kill -KILL "$p" 2>/dev/null || true; fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$tmp/err" ] && cat "$tmp/err" >&2; exit 1; }
export XDG_DATA_HOME="$tmp/data"
export QN_BUILD_DIR="$build_dir"
export QN_RUN_NO_BUILD=1
unset QT_QPA_PLATFORM
profile="$XDG_DATA_HOME/qncatalogue"

bash "$source_dir/scripts/run" --setup-only > /dev/null
sed -i 's|<FirstRun>true</FirstRun>|<FirstRun>false</FirstRun>|' "$profile/QNConfiguration.xml"
mkdir -p "$tmp/pictures"
cp "$source_dir/desktop/resources/splash.png" "$tmp/pictures/shown.png"

Xvfb -displayfd 3 -screen 0 1280x1024x24 3> "$tmp/display" > "$tmp/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 1 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$tmp/display")" bash "$source_dir/scripts/run" "$tmp/pictures/shown.png" > "$tmp/out" 2> "$tmp/err" &
pid=$!
for _ in $(seq 1 150); do
  [ "$(find "$profile/repository" -type f | wc -l)" -ge 1 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  sleep 0.2
done
[ "$(find "$profile/repository" -type f | wc -l)" -ge 1 ] || fail "the picture was not imported"
sleep 2
kill -KILL "$xpid"
wait "$xpid" 2>/dev/null || true
xpid=""
set +e
wait "$pid"
code=$?
set -e
pid=""
[ "$code" -lt 128 ] || fail "the program ended with signal $((code - 128))"
grep -q "the display went away" "$tmp/err" || fail "the lost display was not seen"
grep -q "^clean" "$profile/qncatalogue.lock" || fail "the lock says: $(cat "$profile/qncatalogue.lock")"
[ -f "$profile/backup1.db" ] || fail "no backup"
[ "$(sqlite3 "$profile/backup1.db" 'SELECT count(*) FROM QNImage')" = 1 ] || fail "the backup lacks the picture"
if grep -q "^qt\.\|QObject::connect" "$tmp/err"; then fail "Qt warned at the start"; fi
echo "lost display: ok"
