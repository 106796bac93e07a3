#!/usr/bin/env bash
# Installs what is needed, builds velmorand (Release), generates the sample game
# directory and plays it: headless by default (OpenGL on SDL's offscreen video
# driver, OpenAL's null sound driver) for a few hundred frames with a screenshot
# once the world is drawn; with -m windowed (or fullscreen, borderless) in a
# window on the display, until the window is closed.
#   scripts/run.sh [-m MODE] [more velmorand options]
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

windowed=0
for arg in "$@"; do
  case "$arg" in -m|--window-mode|-m*|--window-mode=*) windowed=1 ;; esac
done
set +e
if [ "$windowed" -eq 1 ]; then
  "$here/build/release/bin/velmorand" -g "$game" -b OpenGL -l "$log" "$@" 2>"$errors"
else
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
    "$here/build/release/bin/velmorand" -g "$game" -b OpenGL -l "$log" -n 300 \
    --screenshot-frame 200 --screenshot-path "$screenshot" "$@" 2>"$errors"
fi
rc=$?
set -e
echo "velmorand exited with code $rc"
# What the engine says on standard error ("Sound is off", why start-up ended), after
# every run; the sound libraries' own complaints (ALSA's without a sound card) are left out.
grep -v -e '^ALSA lib ' -e '^AL lib: ' "$errors" >&2 || true
echo "log: $log"
[ -f "$screenshot" ] && echo "screenshot: $screenshot"
exit $rc
