#!/usr/bin/env bash
# The handheld's program (make handheld): one static ARM file for the stock
# firmware's old ABI, with nothing of the simulated handheld in it, that
# starts on an ARMv4T model (qemu-arm's TI925T) and refuses to go on there,
# since /proc/cpuinfo names no ARM920T.
set -euo pipefail
vlx=$1
fail() { echo "FAIL: $*"; exit 1; }
[[ -f "$vlx" ]] || fail "$vlx is missing (make handheld builds it)"

header=$(arm-none-eabi-readelf -h "$vlx")
grep -q 'Machine: *ARM$' <<<"$header" || fail "$vlx is not an ARM program"
grep -q 'Flags: *0x200, GNU EABI, software FP$' <<<"$header" || fail "$vlx is not marked as the old ABI: $(grep Flags <<<"$header")"
segments=$(arm-none-eabi-readelf -lW "$vlx")
if grep -E 'INTERP|DYNAMIC' <<<"$segments"; then fail "$vlx is not static"; fi

symbols=$(arm-none-eabi-nm -C "$vlx")
grep -q ' T _start$' <<<"$symbols" || fail "$vlx lacks its process start"
grep -q ' T device_open(' <<<"$symbols" || fail "$vlx lacks the device layer"
grep -q ' T runs_on_the_handheld()' <<<"$symbols" || fail "$vlx lacks the handheld check"
if grep -E ' [A-Za-z] (SDL_|png_|uc_)|handheld::' <<<"$symbols"; then fail "$vlx holds symbols of the simulation"; fi

status=0
output=$(qemu-arm -cpu ti925t "$vlx" 2>&1) || status=$?
[[ $status -eq 1 ]] || fail "on a machine that is no GP2X: status $status, output: $output"
grep -q 'names no ARM920T' <<<"$output" || fail "on a machine that is no GP2X: $output"
echo "$vlx: static, old ABI, no simulation; refuses a machine that is no GP2X"
