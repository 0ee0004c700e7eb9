#!/bin/sh
# The long run of the import crash test: an importing process is killed with SIGKILL hundreds
# of times at random moments; after each kill the program starts on the profile, which must
# then be whole (integrity check, every entry with its file and thumbnail, no file without
# its entry). CI runs the same test with 5 kills.
#
#   bench/crash_import.sh [KILLS] [BUILD_DIR]      (defaults: 300, ./build)
#
# A failing run prints its QN_CRASH_SEED; set it to repeat the same moments:
#   QN_CRASH_SEED=1234 bench/crash_import.sh 300
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
kills=${1:-300}
build=${2:-$here/build}
QN_CRASH_KILLS=$kills QN_SOURCE_DIR=$here QT_QPA_PLATFORM=offscreen \
    exec "$build/tests/crash/test_crash" --gtest_color=no
