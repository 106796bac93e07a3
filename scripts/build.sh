#!/usr/bin/env bash
# Configures and builds velmorand.
#   scripts/build.sh release   -> build/release (optimised)
#   scripts/build.sh test      -> build/test (AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors)
# JOBS=N limits the parallel compile jobs (all processors by default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"
case "$kind" in
  release) dir="$here/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DVELMORAND_TESTS=OFF -DVELMORAND_BENCH=OFF) ;;
  test)    dir="$here/build/test"; flags=(-DCMAKE_BUILD_TYPE=Debug -DVELMORAND_SANITIZE=ON -DVELMORAND_WERROR=ON -DVELMORAND_TESTS=ON -DVELMORAND_BENCH=ON) ;;
  bench)   dir="$here/build/bench"; flags=(-DCMAKE_BUILD_TYPE=Release -DVELMORAND_TESTS=OFF -DVELMORAND_BENCH=ON) ;;
  fuzz)    dir="$here/build/fuzz"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORAND_SANITIZE=ON -DVELMORAND_FUZZ=ON -DVELMORAND_TESTS=OFF -DVELMORAND_BENCH=OFF) ;;
  *) echo "usage: scripts/build.sh [release|test|bench|fuzz]" >&2; exit 2 ;;
esac
# The cache is keyed on paths relative to the checkout, so a fresh clone in
# another folder (as CI makes) reuses what an earlier build compiled.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velmorand-ccache}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
