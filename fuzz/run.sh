#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer),
# writes their seed corpora and runs them.
#
#   fuzz/run.sh --ci                 every target for its fixed short number of runs with seed 1
#                                    on a fresh copy of its seeds (what CI runs); exits non-zero
#                                    on any crash, hang or sanitizer report (for the wmf, header
#                                    and zip targets an input taking over 2 s or 300 MB counts)
#   fuzz/run.sh [--time S] [NAME...] a longer run: each named target (all when none) for S
#                                    seconds (default 600), its corpus kept and growing in
#                                    BUILD/corpus/NAME
#   fuzz/run.sh ... -- ARGS          passes ARGS on to libFuzzer (e.g. -fork=4, -max_len=65536)
#
# Findings (the input and the report) go to BUILD/findings/NAME/. BUILD is build-fuzz beside
# the sources unless QN_FUZZ_BUILD_DIR says otherwise; QN_FUZZ_JOBS sets the build's jobs (6).
# A target's CI run count is the number in fuzz/NAME/ci-runs (default 2000); a
# fuzz/NAME/NAME.dict is given to libFuzzer as its dictionary.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${QN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${QN_FUZZ_JOBS:-6}"

ci=0
seconds=600
names=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) ci=1 ;;
    --time) seconds="$2"; shift ;;
    --) shift; extra=("$@"); break ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done

# clang with libFuzzer and the sanitizer runtimes (clang and libclang-rt-14-dev on Debian).
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null 2>&1 ||
   ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzz: skipped: clang++ with libFuzzer and the sanitizers is not available"
  exit 0
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$probe/configure.log" 2>&1 ||
  { cat "$probe/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" >"$probe/build.log" 2>&1 || { tail -n 80 "$probe/build.log"; exit 1; }

if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/bin/fuzz_*; do
    [ -x "$f" ] && names+=("$(basename "$f" | sed 's/^fuzz_//')")
  done
fi
bash "$here/make-seeds.sh" "$build" "${names[@]}"

export QT_QPA_PLATFORM=offscreen
# Leaks are reported at the end of a run; libraries' process-wide caches are not leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:suppressions=$here/ubsan.supp}"

failed=()
for name in "${names[@]}"; do
  target="$build/bin/fuzz_$name"
  if [ ! -x "$target" ]; then
    echo "fuzz: $name: no such target" >&2
    failed+=("$name")
    continue
  fi
  findings="$build/findings/$name"
  mkdir -p "$findings"
  # The readers of pictures, metafiles and archives must answer any input within 2 s and
  # 300 MB (refusing it if need be): more is a finding. AddressSanitizer's quarantine of
  # freed memory (256 MB by default) would count against that, so it is kept small there.
  # The other targets get more room.
  asan="$ASAN_OPTIONS"
  case "$name" in
    wmf|header|zip)
      limits=(-timeout=2 -rss_limit_mb=300)
      asan="$ASAN_OPTIONS:quarantine_size_mb=16"
      ;;
    *) limits=(-timeout=25 -rss_limit_mb=3072) ;;
  esac
  options=("${limits[@]}" -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$here/$name/$name.dict" ] && options+=(-dict="$here/$name/$name.dict")
  if [ $ci -eq 1 ]; then
    runs=2000
    [ -f "$here/$name/ci-runs" ] && runs="$(tr -dc '0-9' <"$here/$name/ci-runs")"
    corpus="$build/ci-corpus/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp -r "$build/seeds/$name/." "$corpus/"
    options+=(-runs="$runs" -seed=1)
  else
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    cp -rn "$build/seeds/$name/." "$corpus/" 2>/dev/null || true
    options+=(-max_total_time="$seconds")
  fi
  start=$SECONDS
  if ASAN_OPTIONS="$asan" "$target" "${options[@]}" "${extra[@]}" "$corpus" >"$findings/last-run.log" 2>&1; then
    echo "fuzz: $name: clean ($((SECONDS - start)) s, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$findings/last-run.log" | grep -o '[0-9]*$' || echo '?') runs)"
  else
    echo "fuzz: $name: FOUND A FAULT (report and input in $findings/)"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$findings/last-run.log" | head -n 20 || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found by: ${failed[*]}"
  exit 1
fi
echo "fuzz: every target clean"
