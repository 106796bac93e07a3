#!/usr/bin/env bash
# Generates a sample game directory (the folders and files the engine looks for),
# made entirely by this project: no data of the original game is used.
#   scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]
set -euo pipefail
out="${1:?usage: scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]}"
bin="${2:-}"
mkdir -p "$out"/Data/{landscape,Citadel/engine,CreatureMesh,Symbols,textures} \
         "$out"/Scripts/{Playgrounds,Quests} "$out"/Audio/{Music,Sfx} "$out"/Data/Sound
# Later stages add landscape, meshes, info.dat and levels, written with the
# project's own tools from "$bin".
: "$bin"
echo "$out"
