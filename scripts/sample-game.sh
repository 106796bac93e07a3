#!/usr/bin/env bash
# Generates a sample game directory (the folders and files the engine looks for),
# made entirely by this project: no data of the original game is used.
#   scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]
# BIN_DIR holds the project's built programs (build/release/bin by default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]}"
bin="${2:-$here/build/release/bin}"
mkdir -p "$out"/Data/{landscape,Citadel/engine,Citadel/OutsideMeshes,CreatureMesh,Misc,Symbols,Textures,WeatherSystem} \
         "$out"/Scripts/{Playgrounds,Quests} "$out"/Audio/{Music,Sfx} "$out"/Data/Sound
# The start level and the challenge file the frame loop needs. Both are empty for
# now: a level without commands, and a challenge image the script machine rejects
# (the game then runs without a started script).
: > "$out/Scripts/Land1.txt"
: > "$out/Scripts/Quests/challenge.chl"
# The mesh and animation packs, the fixed meshes and animation and info.dat (around
# the mock object information) that start-up loads.
info="$(mktemp)"
trap 'rm -f "$info"' EXIT
"$bin/infodatgen" -o "$info" >/dev/null
"$bin/samplegame" "$out" "$info"

echo "$out"
