#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target of a fuzz build into BUILD/seeds/NAME/, afresh:
# what the target's seed writer (BUILD/bin/seeds_NAME) writes, what fuzz/NAME/make-seeds.sh
# writes (called with the folder), and the files of fuzz/NAME/seeds/.
#     fuzz/make-seeds.sh BUILD [NAME...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: make-seeds.sh BUILD [NAME...]}" && pwd)"
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/bin/fuzz_*; do
    [ -x "$f" ] && names+=("$(basename "$f" | sed 's/^fuzz_//')")
  done
fi
for name in "${names[@]}"; do
  out="$build/seeds/$name"
  rm -rf "$out"
  mkdir -p "$out"
  if [ -x "$build/bin/seeds_$name" ]; then
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/bin/seeds_$name" "$out"
  fi
  if [ -f "$here/$name/make-seeds.sh" ]; then
    bash "$here/$name/make-seeds.sh" "$out"
  fi
  if [ -d "$here/$name/seeds" ]; then
    cp -r "$here/$name/seeds/." "$out/"
  fi
  echo "make-seeds: $name: $(find "$out" -type f | wc -l) seeds"
done
