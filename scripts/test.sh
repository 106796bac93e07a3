#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh" test
# Leak detection is on by default; the OpenGL suites turn it off in their own
# programs, since the GL driver keeps allocations to the end that it cannot free.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
unset DISPLAY
cd "$here/build/test"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" "$@"
