#!/usr/bin/env bash
# scripts/run --setup-only in a temporary data folder: the first run makes the profile with an
# empty catalogue; a second run keeps the user's catalogue and values, refreshes the label
# file and adds a missing configuration key.
set -euo pipefail
source_dir="$1"
build_dir="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data"
export QN_BUILD_DIR="$build_dir"
export QN_RUN_NO_BUILD=1
profile="$XDG_DATA_HOME/qncatalogue"
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$source_dir/scripts/run" --setup-only
for f in QNConfiguration.xml QNUser.xml QNUIStrings.xml QNDataElements.xml QNConfiguration.xsd catalogue.db; do
  [ -f "$profile/$f" ] || fail "first run made no $f"
done
[ -d "$profile/repository" ] || fail "no repository folder"
tables="$(sqlite3 "$profile/catalogue.db" "SELECT count(*) FROM sqlite_master WHERE type='table'")"
[ "$tables" -gt 5 ] || fail "the catalogue has $tables tables"
[ "$(sqlite3 "$profile/catalogue.db" "SELECT count(*) FROM QNStorage WHERE storageId = 1")" = 1 ] \
  || fail "no repository storage row"

# The user works: a picture row, an own value, an edited label file, a key gone missing.
sqlite3 "$profile/catalogue.db" "CREATE TABLE userMark (x INTEGER); INSERT INTO userMark VALUES (42);"
sed -i 's|<SlideshowDelay>5</SlideshowDelay>|<SlideshowDelay>9</SlideshowDelay>|' "$profile/QNConfiguration.xml"
sed -i 's|<ProductUpdateURL>[^<]*</ProductUpdateURL>||' "$profile/QNConfiguration.xml"
echo "<!-- changed -->" >> "$profile/QNUIStrings.xml"
rm "$profile/QNUser.xsd"
catalogue_before="$(sha256sum < "$profile/catalogue.db")"

bash "$source_dir/scripts/run" --setup-only
[ "$(sha256sum < "$profile/catalogue.db")" = "$catalogue_before" ] || fail "the catalogue was touched"
grep -q '<SlideshowDelay>9</SlideshowDelay>' "$profile/QNConfiguration.xml" || fail "a user value was changed"
grep -q '<ProductUpdateURL>' "$profile/QNConfiguration.xml" || fail "the missing key was not added"
cmp -s "$profile/QNUIStrings.xml" "$source_dir/data/profile/QNUIStrings.xml" || fail "labels not refreshed"
[ -f "$profile/QNUser.xsd" ] || fail "a missing grammar was not added"
xmllint --noout --schema "$profile/QNConfiguration.xsd" "$profile/QNConfiguration.xml" 2>/dev/null \
  || fail "the merged configuration does not validate"

# Nothing left to do: the files stay as they are.
config_before="$(sha256sum < "$profile/QNConfiguration.xml")"
bash "$source_dir/scripts/run" --setup-only
[ "$(sha256sum < "$profile/QNConfiguration.xml")" = "$config_before" ] || fail "an up-to-date profile was rewritten"
echo "run script: ok"
