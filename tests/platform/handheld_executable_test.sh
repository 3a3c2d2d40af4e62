#!/usr/bin/env bash
# The handheld's executable: an ARM EABI program on the GP2X's own devices,
# with nothing of the simulated handheld, SDL or libpng in it.
set -euo pipefail
vlx=$1
fail() { echo "FAIL: $*"; exit 1; }
[[ -f "$vlx" ]] || fail "$vlx is missing (make handheld builds it)"

header=$(arm-linux-gnueabi-readelf -h "$vlx")
grep -q 'Machine: *ARM$' <<<"$header" || fail "$vlx is not an ARM program"
grep -q 'Flags:.*Version5 EABI' <<<"$header" || fail "$vlx is not an EABI program"

needed=$(arm-linux-gnueabi-readelf -d "$vlx" | grep NEEDED || true)
if grep -Ei 'sdl|png|unicorn|X11' <<<"$needed"; then fail "$vlx needs a library of the simulation"; fi

symbols=$(arm-linux-gnueabi-nm -C "$vlx")
grep -q ' T device_open(' <<<"$symbols" || fail "$vlx lacks the device layer"
grep -q ' T runs_on_the_handheld()' <<<"$symbols" || fail "$vlx lacks the handheld check"
if grep -E ' [A-Za-z] (SDL_|png_|uc_)|handheld::' <<<"$symbols"; then fail "$vlx holds symbols of the simulation"; fi
echo "$vlx: ARM EABI, own devices, no simulation"
