#!/usr/bin/env bash
# Installs what is needed, builds velmorand (Release) and runs it headless on a
# generated sample game directory.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh" release
game="$here/build/sample-game"
bash "$here/scripts/sample-game.sh" "$game" "$here/build/release/bin" >/dev/null
log="$here/build/velmorand.log"
set +e
env -u DISPLAY "$here/build/release/bin/velmorand" -g "$game" -b Noop -l "$log" "$@"
rc=$?
set -e
echo "velmorand exited with code $rc; the log is in $log"
exit $rc
