#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet and quick when all are there.
set -eu
pkgs=(cmake ninja-build g++ python3 pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
      g++-mingw-w64-x86-64 wine64 clang-22 libclang-rt-22-dev libsndfile1-dev libstb-dev libxsimd-dev
      python3-cairo fonts-roboto-unhinted python3-glad libosmesa6-dev
      libx11-dev libgl-dev libglx-dev libgl1-mesa-dri xvfb xauth xdotool imagemagick x11-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
