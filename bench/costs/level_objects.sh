#!/usr/bin/env bash
# What each kind of object a level's line makes costs once drawn: the sample game run
# for one frame on OpenGL (the offscreen video driver) and on Noop, with and without N
# lines of the kind appended to its start level, every object where the camera looks;
# per object, the rise of the peak resident memory. The figures of the level objects'
# rows of src/Common/BuiltCosts.h come from here (an optimised build: the sanitizers'
# allocator holds other amounts).
#   bench/costs/level_objects.sh BIN_DIR [N] [WIDTH HEIGHT]
set -euo pipefail
bin="$(cd "${1:?usage: bench/costs/level_objects.sh BIN_DIR [N] [WIDTH HEIGHT]}" && pwd)"
n="${2:-20000}"
width="${3:-160}"
height="${4:-120}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$here/scripts/sample-game.sh" "$work/sample" "$bin" >/dev/null

# The peak in KiB of one frame of a copy of the sample whose start level ends with
# `count` copies of `line` ({i} is the line's number).
peak() {
	local count="$1" line="$2" backend="$3"
	rm -rf "$work/game" && cp -r "$work/sample" "$work/game"
	awk -v n="$count" -v line="$line" 'BEGIN { for (i = 0; i < n; ++i) { l = line; gsub(/\{i\}/, i, l); print l } }' \
		>>"$work/game/Scripts/Land1.txt"
	if ! (cd "$work" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
		/usr/bin/time -f "%M" -o "$work/peak" "$bin/velmorand" -W "$width" -H "$height" -g "$work/game" \
		-l "$work/log" -n 1 -b "$backend" >/dev/null 2>&1); then
		echo "the run of $count lines \"$line\" on $backend failed:" >&2
		tail -n 3 "$work/log" >&2
	fi
	tail -n 1 "$work/peak"
}

baseGl=$(peak 0 "" OpenGL)
baseNoop=$(peak 0 "" Noop)
printf '%-14s %10s %10s   (bytes an object, %s of each)\n' kind OpenGL Noop "$n"
while IFS='|' read -r kind line; do
	gl=$(peak "$n" "$line" OpenGL)
	noop=$(peak "$n" "$line" Noop)
	printf '%-14s %10d %10d\n' "$kind" $(((gl - baseGl) * 1024 / n)) $(((noop - baseNoop) * 1024 / n))
done <<'LINES'
tree|CREATE_TREE(0,"480,480",3,0,1000)
new tree|CREATE_NEW_TREE(0,"480,480",4,1,0.5,1.0,1.0)
dead tree|CREATE_DEAD_TREE("480,480","stump",0,1.0,0.0,0.3,0.0)
big forest|CREATE_BIG_FOREST("480,480",1,0.0,1.0)
feature|CREATE_FEATURE("480,480",0,0,1000,0)
animated|CREATE_ANIMATED_STATIC("480,480","WINDMILL",0,1000)
mobile object|CREATE_MOBILEOBJECT("480,480",5,0,1000)
mobile static|CREATE_MOBILESTATIC("480,480",2,0.3,1.0)
pot|CREATE_POT("480,480",4,0,50)
lantern|CREATE_STREET_LANTERN("480,480",1)
abode|CREATE_ABODE(1,"480,480","CELTIC_ABODE_A",0,1000,0,0)
storage pit|CREATE_ABODE(1,"480,480","CELTIC_STORAGE_PIT",0,1000,500,800)
field|CREATE_TOWN_FIELD(1,"480,480",0)
villager|CREATE_VILLAGER_POS("450,470","480,480","CELTIC_FARMER",25)
citadel|CREATE_CITADEL("480,480",0,"PLAYER_ONE",0,1000)
creature|CREATE_CREATURE_FROM_FILE("PLAYER_ONE",1,"cow.crt","480,480")
town|CREATE_TOWN({i},"480,480","PLAYER_ONE",0,"CELTIC")
player|TOGGLE_COMPUTER_PLAYER("PLAYER_TWO",1)
footpath|CREATE_FOOTPATH({i})
footpath node|CREATE_FOOTPATH_NODE(1,"480,480")
stream|CREATE_STREAM({i})
LINES
