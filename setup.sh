#!/usr/bin/env bash
# Installs the Debian packages the engine needs; runs apt-get only when something is missing.
set -euo pipefail

packages=(
  libsdl2-dev libgles-dev libegl-dev libglm-dev libstb-dev libwebp-dev libtinygltf-dev
  libopenal-dev libsndfile1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libtheora-dev libvorbis-dev libogg-dev
  libfreetype-dev fonts-dejavu-core liblua5.3-dev lua5.3
  libpcre2-dev libpugixml-dev libsodium-dev libssl-dev nlohmann-json3-dev libfmt-dev libhowardhinnant-date-dev tzdata
  cmake ninja-build g++ pkg-config python3 libgtest-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
