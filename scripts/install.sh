#!/usr/bin/env bash
# Installs everything velmorand needs to build, run and test. Safe to run again:
# when every package is already present it does nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libsdl2-dev libopenal-dev libbullet-dev libglm-dev libspdlog-dev libfmt-dev
  zlib1g-dev libcxxopts-dev nlohmann-json3-dev libtinygltf-dev libstb-dev
  libimgui-dev libepoxy-dev libmpg123-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
  libmp3lame-dev
  libegl1 libegl-mesa0 libgl1-mesa-dri libgles2 mesa-utils-bin
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with the machine's own Node.js rather than Debian's package.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm}"); missing=("${missing[@]/nodejs}")
  read -r -a missing <<<"${missing[*]}"
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Test-only: the Khronos glTF validator, into a folder git ignores.
if [ ! -x "$here/.tools/node_modules/.bin/gltf-validator" ] && [ ! -f "$here/.tools/node_modules/gltf-validator/package.json" ]; then
  mkdir -p "$here/.tools"
  (cd "$here/.tools" && { [ -f package.json ] || echo '{"name":"velmorand-test-tools","private":true}' > package.json; } \
     && npm install --no-audit --no-fund --loglevel=error gltf-validator@2.0.0-dev.3.10)
fi
