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

# The sky: nine 256 x 256 images (.555: a 16-byte header with the width at byte 4
# and the height at byte 8, then 16-bit texels), each a flat shade of its own, and
# a one-triangle dome written by the project's Y3D writer from a small glTF.
shade=1
for name in sky_evil_night sky_evil_dusk sky_evil_day Sky_Ntrl_Night Sky_Ntrl_Dusk Sky_Ntrl_Day \
            sky_good_night sky_good_dusk sky_good_day; do
  {
    printf '\0\0\0\0\0\001\0\0\0\001\0\0\0\0\0\0'
    head -c 131072 /dev/zero | tr '\0' "\\$(printf '%03o' $((shade * 20)))"
  } > "$out/Data/WeatherSystem/$name.555"
  shade=$((shade + 1))
done
# The raw textures of the bookmark markers and the temple glows: 256 x 256 RGB8.
head -c 196608 /dev/zero | tr '\0' '\100' > "$out/Data/Textures/misc0a.raw"
head -c 196608 /dev/zero | tr '\0' '\300' > "$out/Data/Textures/ATMOS.raw"
if [ -n "$bin" ] && [ -x "$bin/y3dinspect" ]; then
  cat > "$out/Data/WeatherSystem/sky.gltf" <<'GLTF'
{"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"name":"sky"}],
"meshes":[{"name":"sky","primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"buffers":[{"byteLength":44,"uri":"data:application/octet-stream;base64,AAAAAAAAyEIAAAAAAADIQgAAAAAAAAAAAAAAAAAAAAAAAMhCAAABAAIAAAA="}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[100,100,100]},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]}
GLTF
  "$bin/y3dinspect" write -i "$out/Data/WeatherSystem/sky.gltf" -o "$out/Data/WeatherSystem/sky.y3d" >/dev/null
  rm "$out/Data/WeatherSystem/sky.gltf"
fi
echo "$out"
