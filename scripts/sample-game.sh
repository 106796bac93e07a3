#!/usr/bin/env bash
# Generates a sample game directory (every folder and file the engine reads),
# made entirely by this project: no data of the original game is used.
#   scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]
# BIN_DIR holds the project's built programs (build/release/bin by default).
# OUTPUT_DIR/samplegame.json tells what was written.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]}"
bin="${2:-$here/build/release/bin}"
mkdir -p "$out"
# info.dat is infodatgen's object information with the sample levels' records added.
info="$(mktemp)"
trap 'rm -f "$info"' EXIT
"$bin/infodatgen" -o "$info" >/dev/null
"$bin/samplegame" "$out" "$info"
echo "$out"
