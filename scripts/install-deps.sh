#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
# Quiet and quick when everything is already present.
set -euo pipefail

packages=(
  cmake
  ninja-build
  g++
  make
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  zlib1g-dev
  nlohmann-json3-dev
  libsdl2-dev
  libx11-dev
  libpng-dev
  libunicorn-dev
  binutils-m68k-linux-gnu
  gcc-arm-none-eabi
  binutils-arm-none-eabi
  libstdc++-arm-none-eabi-dev
  libnewlib-arm-none-eabi
  clang
  libclang-rt-14-dev
  xvfb
  xdotool
  x11-apps
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
