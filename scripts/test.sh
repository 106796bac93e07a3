#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh" test
# Leak detection is on in every test program; the GL driver's own leaks are left
# out by name (tests/LeakSuppressions.txt, which each program names itself).
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The software GL driver starts a rasteriser thread for each processor in every game
# a test runs, and as many tests run at once: four each keep the machine from being
# oversubscribed many times over, which would starve the tests that time a quit.
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
unset DISPLAY
cd "$here/build/test"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" "$@"
