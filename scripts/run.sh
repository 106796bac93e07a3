#!/usr/bin/env bash
# Installs what is needed, builds velmorand (Release), generates the sample game
# directory and plays it: headless by default (OpenGL on SDL's offscreen video
# driver, OpenAL's null sound driver) for a few hundred frames with a screenshot
# once the world is drawn; with -m windowed (or fullscreen, borderless) in a
# window on the display, until the window is closed.
#   scripts/run.sh [-m MODE] [more velmorand options]
# An option given here is passed as given, in any spelling velmorand takes, and the
# script's own value for it (-g, -b, -l; headless also -n, --screenshot-frame,
# --screenshot-path) is then left out; its screenshot of frame 200 is asked for only
# where the run reaches that frame. The log and the screenshot named at the end are
# the ones the run used, and only when it wrote them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh" release
game="$here/build/sample-game"
rm -rf "$game"
bash "$here/scripts/sample-game.sh" "$game" "$here/build/release/bin" >/dev/null
log="$here/build/velmorand.log"
screenshot="$here/build/sample-game.png"
# OpenAL traces at the audio logger's level into a file of their own, so that
# standard error holds only what the engine reports (why start-up ended).
openal="$here/build/openal.log"
errors="$here/build/velmorand-stderr.log"
rm -f "$log" "$screenshot" "$errors" "$openal"
export ALSOFT_LOGFILE="$openal"

# velmorand's options by short name, and those that take no value.
declare -A long_names=(
  [h]=help [g]=game-path [W]=width [H]=height [u]=ui-scale [s]=start-level [V]=vsync
  [m]=window-mode [b]=backend-type [n]=num-frames-to-simulate [l]=log-file [L]=log-level
)
declare -A flags=([help]=1 [vsync]=1)
# What the user gave, by long name, read as the program's options library reads it:
# "-n 50", "-n50", "--num-frames-to-simulate 50", "--num-frames-to-simulate=50", short
# flags grouped before one that takes a value ("-Vn50"); a value is the next word,
# whatever it begins with, and "--" ends the options. A long name is a letter or digit
# and at least one more of those, "-", "_" or "."; a word that is none of these (such
# as "--=5") is no option here and is passed on for the program to refuse.
long_option='^--([[:alnum:]][-_.[:alnum:]]+)(=(.*))?$'
declare -A given=()
args=("$@")
i=0
while [ "$i" -lt "${#args[@]}" ]; do
  arg="${args[$i]}"
  case "$arg" in
    --) break ;;
    --*)
      if [[ "$arg" =~ $long_option ]]; then
        name="${BASH_REMATCH[1]}"
        if [ -n "${BASH_REMATCH[2]}" ]; then
          given["$name"]="${BASH_REMATCH[3]}"
        elif [ -n "${flags[$name]-}" ]; then
          given["$name"]=1
        else
          i=$((i + 1)); given["$name"]="${args[$i]-}"
        fi
      fi ;;
    -[[:alnum:]]*)
      letters="${arg#-}"
      while [ -n "$letters" ]; do
        name="${long_names[${letters:0:1}]-}"
        letters="${letters:1}"
        [ -n "$name" ] || break # the program refuses it
        if [ -n "${flags[$name]-}" ]; then
          given["$name"]=1
          continue
        fi
        if [ -z "$letters" ]; then
          i=$((i + 1)); letters="${args[$i]-}"
        fi
        given["$name"]="$letters"
        break
      done ;;
  esac
  i=$((i + 1))
done
# The script's value for each option the user left out.
own=()
own_value() {
  if [ -z "${given[$1]+set}" ]; then own+=("--$1" "$2"); fi
}
own_value game-path "$game"
own_value backend-type OpenGL
own_value log-file "$log"
log="${given[log-file]-$log}"
windowed=0
if [ -n "${given[window-mode]+set}" ]; then windowed=1; fi
if [ "$windowed" -eq 0 ]; then
  own_value num-frames-to-simulate 300
  # The script's own screenshot only where the run reaches its frame: not past the
  # user's frame count (0 runs until quit), nor with Noop, which draws nothing.
  frames="${given[num-frames-to-simulate]-300}"
  shoot=0
  if [ -n "${given[screenshot-frame]+set}" ]; then
    shoot=1
  elif [ "${given[backend-type]-}" != Noop ] &&
    { ! [[ "$frames" =~ ^[0-9]{1,10}$ ]] || [ "$((10#$frames))" -eq 0 ] || [ "$((10#$frames))" -gt 200 ]; }; then
    own+=(--screenshot-frame 200)
    shoot=1
  fi
  if [ "$shoot" -eq 1 ]; then own_value screenshot-path "$screenshot"; fi
fi
screenshot="${given[screenshot-path]-$screenshot}"
# A file's identity, size and time of change: whether the run wrote it.
stamp() { stat -L -c '%d %i %s %y' -- "$1" 2>/dev/null || true; }
log_before="$(stamp "$log")"
screenshot_before="$(stamp "$screenshot")"

set +e
if [ "$windowed" -eq 1 ]; then
  "$here/build/release/bin/velmorand" "${own[@]}" "$@" 2>"$errors"
else
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
    "$here/build/release/bin/velmorand" "${own[@]}" "$@" 2>"$errors"
fi
rc=$?
set -e
echo "velmorand exited with code $rc"
# What the engine says on standard error ("Sound is off", why start-up ended), after
# every run; the sound libraries' own complaints (ALSA's without a sound card) are left out.
grep -v -e '^ALSA lib ' -e '^AL lib: ' "$errors" >&2 || true
if [ -f "$log" ] && [ "$(stamp "$log")" != "$log_before" ]; then echo "log: $log"; fi
if [ -f "$screenshot" ] && [ "$(stamp "$screenshot")" != "$screenshot_before" ]; then
  echo "screenshot: $screenshot"
fi
exit $rc
