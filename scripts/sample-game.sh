#!/usr/bin/env bash
# Generates a sample game directory (the folders and files the engine looks for),
# made entirely by this project: no data of the original game is used.
#   scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]
set -euo pipefail
out="${1:?usage: scripts/sample-game.sh OUTPUT_DIR [BIN_DIR]}"
bin="${2:-}"
mkdir -p "$out"/Data/{landscape,Citadel/engine,CreatureMesh,Symbols,textures} \
         "$out"/Scripts/{Playgrounds,Quests} "$out"/Audio/{Music,Sfx} "$out"/Data/Sound
# The start level and the challenge file the frame loop needs. Both are empty for
# now: a level without commands, and a challenge image the script machine rejects
# (the game then runs without a started script). Later stages fill in landscape,
# meshes, info.dat and level commands, written with the project's own tools from "$bin".
: > "$out/Scripts/Land1.txt"
: > "$out/Scripts/Quests/challenge.chl"
: "$bin"
echo "$out"
