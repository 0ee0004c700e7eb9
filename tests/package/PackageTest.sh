#!/usr/bin/env bash
# Builds the Debian package of this build, checks it, installs it into a scratch root with
# dpkg -x and runs the installed program there on a fresh profile: --version and --help, an
# unknown option, the first start that makes the profile from the installed data, a picture
# imported through the command line, and a second start that hands its picture to the first.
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
fail() { echo "FAIL: $*" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

# The package.
cpack --config "$build_dir/CPackConfig.cmake" -B "$tmp/cpack" > "$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$tmp"/cpack/qncatalogue_*.deb)"
[ -f "$deb" ] || fail "no package made"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "the libraries are not named as dependencies"
dpkg-deb --field "$deb" Depends | grep -q 'sqlite3' || fail "the launcher's tools are not named as dependencies"

# lintian: no errors (warnings are printed, not fatal).
lintian --tag-display-limit 0 "$deb" > "$tmp/lintian.log" 2>&1 || true
cat "$tmp/lintian.log"
if grep -q '^E: ' "$tmp/lintian.log"; then fail "lintian reports errors"; fi

root="$tmp/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.qncatalogue.qncatalogue.desktop" \
  || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.qncatalogue.qncatalogue.metainfo.xml" \
  || fail "the AppStream file does not validate"
for size in 16 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/qncatalogue.png" ] || fail "no ${size}px icon"
done
[ -f "$root/usr/share/man/man1/qncatalogue.1.gz" ] || fail "no manual page"

# The installed command line.
launcher="$root/usr/bin/qncatalogue"
version="$("$launcher" --version)"
[ "$version" = "qncatalogue $(dpkg-deb --field "$deb" Version | sed 's/-[0-9]*$//')" ] || fail "--version printed '$version'"
"$launcher" --help | grep -q '^Usage: qncatalogue' || fail "--help printed no usage"
set +e
"$launcher" --no-such-option > "$tmp/out" 2> "$tmp/err"
code=$?
set -e
[ "$code" = 2 ] || fail "an unknown option ended with $code"
grep -q 'unknown option: --no-such-option' "$tmp/err" || fail "an unknown option was not named"

# The first start makes the profile from the installed data.
export XDG_DATA_HOME="$tmp/data"
profile="$XDG_DATA_HOME/qncatalogue"
"$launcher" --setup-only
for f in QNConfiguration.xml QNUser.xml QNUIStrings.xml QNDataElements.xml catalogue.db help/help.htm; do
  [ -f "$profile/$f" ] || fail "the first start made no $f"
done
cmp -s "$profile/QNUIStrings.xml" "$root/usr/share/qncatalogue/profile/QNUIStrings.xml" \
  || fail "the profile's labels are not the installed ones"
# The first-run wizard has its own tests; this run goes straight to the catalogue.
sed -i 's|<FirstRun>true</FirstRun>|<FirstRun>false</FirstRun>|' "$profile/QNConfiguration.xml"

pictures="$tmp/pictures"
mkdir -p "$pictures"
cp "$source_dir/desktop/resources/icon.png" "$pictures/first.png"
cp "$source_dir/desktop/resources/splash.png" "$pictures/second.png"

repository_files() { find "$profile/repository" -maxdepth 1 -type f | wc -l; }
wait_for_files() {
  local n="$1"
  for _ in $(seq 1 300); do
    [ "$(repository_files)" -ge "$n" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.2
  done
  fail "the repository holds $(repository_files) files, not $n"
}

(cd "$pictures" && exec "$launcher" first.png) > "$tmp/program.log" 2>&1 &
pid=$!
wait_for_files 1

# A second start hands its picture over and ends at once.
(cd "$pictures" && timeout 30 "$launcher" "$pictures/second.png") || fail "the second start failed"
wait_for_files 2

kill -TERM "$pid"
set +e
wait "$pid"
code=$?
set -e
pid=""
[ "$code" = 0 ] || { cat "$tmp/program.log" >&2; fail "the program ended with $code"; }
rows="$(sqlite3 "$profile/catalogue.db" 'SELECT count(*) FROM QNImage')"
[ "$rows" = 2 ] || fail "the catalogue holds $rows pictures"
echo "package: ok"
