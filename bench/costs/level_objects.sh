#!/usr/bin/env bash
# What each kind of object a level's line makes holds while its level stands: the
# sample game's start level replaced by N lines of the kind, against the same level
# without them; per object, the rise of the bytes in use in the heap when the game's
# teardown begins (malloc_stats, read under gdb; the software driver's buffers are
# in the heap too), and of the peak resident memory, which follows the objects only
# where they pass the start-up's own peak (not beside a pack of large meshes, whose
# read is the peak). On Noop the objects are spread over the island: their entity,
# their components and their instance data. On OpenGL (the offscreen video driver)
# they stand beyond the island (3000 to 4500 on both axes), out of every view, which
# adds the GPU's copy of their instance data and nothing the driver holds to draw a
# frame of them: that follows the view and the window, not the objects, and is
# bounded where the frame is made. With TRIANGLES every plain mesh of the pack has
# that many triangles, as a real installation's do (real_scale_game): a mesh is its
# kind's, charged once where it is made, so an object holds the same. The level
# objects' rows of src/Common/BuiltCosts.h come from here (an optimised build: the
# sanitizers' allocator holds other amounts).
#   bench/costs/level_objects.sh BIN_DIR [N] [WIDTH HEIGHT] [TRIANGLES]
# BIN_DIR holds velmorand, samplegame, infodatgen and, for TRIANGLES, real_scale_game
# (a bench build: scripts/build.sh bench, build/bench/bin); gdb reads the heap.
set -euo pipefail
usage="usage: bench/costs/level_objects.sh BIN_DIR [N] [WIDTH HEIGHT] [TRIANGLES]"
bin="$(cd "${1:?$usage}" && pwd)"
n="${2:-20000}"
width="${3:-1280}"
height="${4:-1024}"
triangles="${5:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$here/scripts/sample-game.sh" "$work/game" "$bin" >/dev/null
if [[ -n "$triangles" ]]; then
	"$bin/real_scale_game" "$work/game" "$triangles"
fi

# The start level: the landscape, a Celtic town amid the objects, a footpath and a
# stream for the nodes and points, `count` copies of `line` ({p} a place on a grid from
# `from` to `from + span` on both axes, {i} the line's number), the camera where the
# sample's looks.
level() {
	local count="$1" line="$2" from="$3" span="$4"
	awk -v n="$count" -v line="$line" -v from="$from" -v span="$span" 'BEGIN {
		print "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")"
		printf "CREATE_TOWN(1, \"%.1f,%.1f\", \"PLAYER_ONE\", 0, \"CELTIC\")\n", from + span / 2, from + span / 2
		print "CREATE_FOOTPATH(1)"
		print "CREATE_STREAM(1)"
		side = int(sqrt(n)) + 1
		for (i = 0; i < n; ++i) {
			l = line
			gsub(/\{i\}/, i, l)
			gsub(/\{p\}/, sprintf("\"%.1f,%.1f\"", from + (i % side + 0.5) * span / side,
			                      from + (int(i / side) + 0.5) * span / side), l)
			print l
		}
		print "START_CAMERA_POS(\"480,480\")"
	}' >"$work/game/Scripts/Land1.txt"
}

# The bytes in use in the heap (malloc_stats, under gdb) when the game's teardown
# begins, the objects still standing, and the peak resident KiB, of one frame.
measure() {
	local backend="$1"
	local args=(-W "$width" -H "$height" -g "$work/game" -l "$work/log" -n 1 -b "$backend")
	local held
	held=$(cd "$work" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null gdb -q -batch \
		-ex 'set breakpoint pending on' -ex 'break velmorand::Game::~Game' -ex run -ex 'call (void) malloc_stats()' \
		-ex kill --args "$bin/velmorand" "${args[@]}" 2>&1 >/dev/null | awk '/^in use bytes/ { v = $NF } END { print v }')
	if ! (cd "$work" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
		/usr/bin/time -f "%M" -o "$work/peak" "$bin/velmorand" "${args[@]}" >/dev/null 2>&1); then
		echo "the run on $backend failed:" >&2
		tail -n 3 "$work/log" >&2
	fi
	if grep -q "it would build more" "$work/log"; then
		echo "lines refused on $backend:" >&2
		grep -m 1 "it would build more" "$work/log" >&2
	fi
	echo "${held:-0} $(tail -n 1 "$work/peak")"
}

# Noop over the island; OpenGL beyond it.
level 0 "" 200 560
read -r baseNoopHeld baseNoopPeak < <(measure Noop)
level 0 "" 3000 1500
read -r baseGlHeld baseGlPeak < <(measure OpenGL)
printf '%-14s %9s %9s %9s %9s   (bytes an object, %s of each, %sx%s%s)\n' kind "Noop" "peak" "OpenGL" "peak" "$n" \
	"$width" "$height" "${triangles:+, meshes of $triangles triangles}"
while IFS='|' read -r kind line; do
	level "$n" "$line" 200 560
	read -r noopHeld noopPeak < <(measure Noop)
	level "$n" "$line" 3000 1500
	read -r glHeld glPeak < <(measure OpenGL)
	printf '%-14s %9d %9d %9d %9d\n' "$kind" $(((noopHeld - baseNoopHeld) / n)) \
		$(((noopPeak - baseNoopPeak) * 1024 / n)) $(((glHeld - baseGlHeld) / n)) $(((glPeak - baseGlPeak) * 1024 / n))
done <<'LINES'
tree|CREATE_TREE(0,{p},3,0,1000)
new tree|CREATE_NEW_TREE(0,{p},4,1,0.5,1.0,1.0)
dead tree|CREATE_DEAD_TREE({p},"stump",0,1.0,0.0,0.3,0.0)
big forest|CREATE_BIG_FOREST({p},1,0.0,1.0)
feature|CREATE_FEATURE({p},0,0,1000,0)
animated|CREATE_ANIMATED_STATIC({p},"WINDMILL",0,1000)
mobile object|CREATE_MOBILEOBJECT({p},5,0,1000)
mobile static|CREATE_MOBILESTATIC({p},2,0.3,1.0)
pot|CREATE_POT({p},4,0,50)
lantern|CREATE_STREET_LANTERN({p},1)
abode|CREATE_ABODE(1,{p},"CELTIC_ABODE_A",0,1000,0,0)
storage pit|CREATE_ABODE(1,{p},"CELTIC_STORAGE_PIT",0,1000,500,800)
field|CREATE_TOWN_FIELD(1,{p},0)
villager|CREATE_VILLAGER_POS({p},{p},"CELTIC_FARMER",25)
citadel|CREATE_CITADEL({p},0,"PLAYER_ONE",0,1000)
creature|CREATE_CREATURE_FROM_FILE("PLAYER_ONE",1,"cow.crt",{p})
town|CREATE_TOWN({i},{p},"PLAYER_ONE",0,"CELTIC")
player|TOGGLE_COMPUTER_PLAYER("PLAYER_TWO",1)
footpath|CREATE_FOOTPATH({i})
footpath node|CREATE_FOOTPATH_NODE(1,{p})
stream|CREATE_STREAM({i})
stream point|CREATE_STREAM_POINT(1,{p})
LINES
