#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the build and the tests need.
# Packages already present are skipped; the ones installed are named.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libsimdjson-dev nlohmann-json3-dev
  libtinygltf-dev libstb-dev libmeshoptimizer-dev
  libzstd-dev libxxhash-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  libspng-dev libturbojpeg0-dev
  libfreetype-dev fonts-droid-fallback fonts-dejavu-core libtweeny-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  openjdk-17-jdk-headless
  clang-14 libclang-rt-14-dev
  libminizip-dev zlib1g-dev
  android-platform-frameworks-native-headers android-liblog-dev
  android-libnativehelper-dev
  aapt android-framework-res zipalign apksigner zip unzip
  g++-aarch64-linux-gnu qemu-user file
  python3
  time heaptrack apitrace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
