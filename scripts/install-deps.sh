#!/usr/bin/env bash
# install-deps.sh [--list] [command...]: installs the Debian packages that
# the named commands of the Makefile need, or those of every command when
# none is named (--list: prints them instead). Quiet and quick when
# everything is already present.
#   run       the emulator and the showcase cartridge (make run)
#   handheld  the emulator for the handheld (make handheld)
#   bench     the benchmarks (make bench)
#   test      every test tree: the optimised, sanitizer and armel builds and
#             the handheld's program (make test)
#   cost      the instruction counts (make cost)
set -euo pipefail

# Each package with the commands that need it; a command also needs what
# the commands it builds on need (builds_on below).
packages=(
  # The emulator and the showcase: the host compiler and build tools, the
  # window, PNG pictures, the second core's CPU emulator, the cartridges'
  # 68000 assembler, and the bare-metal ARM compiler (with its C++ and C
  # headers) for the second core's program, which the emulator embeds.
  "cmake                          run handheld"
  "ninja-build                    run handheld"
  "make                           run handheld"
  "g++                            run"
  "pkg-config                     run"
  "libsdl2-dev                    run"
  "libx11-dev                     run"
  "libpng-dev                     run"
  "libunicorn-dev                 run"
  "binutils-m68k-linux-gnu        run"
  "gcc-arm-none-eabi              run handheld"
  "binutils-arm-none-eabi         run handheld"
  "libstdc++-arm-none-eabi-dev    run handheld"
  "libnewlib-dev                  run handheld"
  # The handheld's program links newlib's C library and libstdc++.
  "libnewlib-arm-none-eabi        handheld"
  "libstdc++-arm-none-eabi-newlib handheld"
  "libbenchmark-dev               bench"
  # The tests, the conformance runners, the fuzz targets (clang), the
  # window's tests (Xvfb), and the armel build run under qemu-arm.
  "libgtest-dev                   test"
  "libgmock-dev                   test"
  "zlib1g-dev                     test"
  "nlohmann-json3-dev             test"
  "clang                          test"
  "libclang-rt-14-dev             test"
  "xvfb                           test"
  "g++-arm-linux-gnueabi          test"
  "qemu-user                      test"
  # The handheld's start script runs under BusyBox's shells too.
  "busybox                        test"
  "valgrind                       cost"
)
# make test builds the benchmarks and the handheld's program too; make cost
# counts on the trees that make test builds.
declare -A builds_on=([run]="" [handheld]="" [bench]="run" [test]="run handheld bench" [cost]="test")

list_only=false
if [[ ${1:-} == --list ]]; then
  list_only=true
  shift
fi
commands=("$@")
[[ ${#commands[@]} -gt 0 ]] || commands=("${!builds_on[@]}")
declare -A wanted=()
add_command() {
  [[ -v "builds_on[$1]" ]] || { echo "install-deps: no command $1 (${!builds_on[*]})" >&2; exit 2; }
  [[ -v "wanted[$1]" ]] && return
  wanted[$1]=1
  local base
  for base in ${builds_on[$1]}; do add_command "$base"; done
}
for c in "${commands[@]}"; do add_command "$c"; done

needed=()
for line in "${packages[@]}"; do
  read -ra fields <<<"$line"
  for c in "${fields[@]:1}"; do
    if [[ -v "wanted[$c]" ]]; then
      needed+=("${fields[0]}")
      break
    fi
  done
done

if $list_only; then
  printf '%s\n' "${needed[@]}"
  exit 0
fi

# The armel test build links these libraries of Debian's armel port. They
# are unpacked into a folder of their own rather than installed: installed,
# each would have to match its amd64 twin's version, which the security
# archive moves ahead of armel's.
armel_packages=(zlib1g zlib1g-dev libpng16-16 libpng-dev libgtest-dev libgmock-dev libunicorn2 libunicorn-dev)
armel_root=${VLX_ARMEL_ROOT:-/opt/vlx-armel}
armel_ready=true
if [[ -v "wanted[test]" ]] && [[ "$(cat "$armel_root/packages" 2>/dev/null)" != "${armel_packages[*]}" ]]; then
  armel_ready=false
fi

missing=()
for p in "${needed[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && $armel_ready && exit 0

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! $armel_ready && ! dpkg --print-foreign-architectures | grep -qx armel; then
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
