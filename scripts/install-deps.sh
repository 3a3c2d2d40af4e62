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
  libstdc++-arm-none-eabi-newlib
  libnewlib-arm-none-eabi
  clang
  libclang-rt-14-dev
  xvfb
  xdotool
  x11-apps
  valgrind
  g++-arm-linux-gnueabi
  qemu-user
)

# The armel test build links these libraries of Debian's armel port. They
# are unpacked into a folder of their own rather than installed: installed,
# each would have to match its amd64 twin's version, which the security
# archive moves ahead of armel's.
armel_packages=(zlib1g zlib1g-dev libpng16-16 libpng-dev libgtest-dev libgmock-dev libunicorn2 libunicorn-dev)
armel_root=${VLX_ARMEL_ROOT:-/opt/vlx-armel}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
armel_ready=false
[[ "$(cat "$armel_root/packages" 2>/dev/null)" == "${armel_packages[*]}" ]] && armel_ready=true
[[ ${#missing[@]} -eq 0 ]] && $armel_ready && exit 0

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx armel; then
  "${sudo_cmd[@]}" dpkg --add-architecture armel
fi
"${sudo_cmd[@]}" apt-get update -qq

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! $armel_ready; then
  echo "install-deps: unpacking ${armel_packages[*]} (armel) into $armel_root"
  download=$(mktemp -d)
  chmod 777 "$download"
  (cd "$download" && apt-get download -qq "${armel_packages[@]/%/:armel}" 2>/dev/null)
  "${sudo_cmd[@]}" rm -rf "$armel_root"
  "${sudo_cmd[@]}" mkdir -p "$armel_root"
  for deb in "$download"/*.deb; do "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$armel_root"; done
  # Links to absolute paths point into the folder.
  "${sudo_cmd[@]}" find "$armel_root" -type l -lname '/*' \
    -exec sh -c 'ln -sfn "$1$(readlink "$2")" "$2"' _ "$armel_root" {} \;
  echo "${armel_packages[*]}" | "${sudo_cmd[@]}" tee "$armel_root/packages" >/dev/null
  rm -rf "$download"
fi
