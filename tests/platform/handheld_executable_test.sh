#!/usr/bin/env bash
# The handheld's program (make handheld): one static ARM file for the stock
# firmware's old ABI, stripped, with its unstripped copy and the menu's
# start script beside it, with nothing of the simulated handheld nor the
# host's renderers in it, that starts on an ARMv4T model (qemu-arm's TI925T)
# and refuses to go on there, since /proc/cpuinfo names no ARM920T.
set -euo pipefail
vlx=$1
fail() { echo "FAIL: $*"; exit 1; }
[[ -f "$vlx" ]] || fail "$vlx is missing (make handheld builds it)"
unstripped=$vlx-unstripped
[[ -f "$unstripped" ]] || fail "$unstripped is missing"
start_script=$(dirname "$vlx")/vlx.gpe
[[ -x "$start_script" ]] || fail "$start_script is missing or not executable"
cmp -s "$start_script" "$(dirname "$0")/../../src/platform/vlx.gpe" || fail "$start_script is not the start script"

header=$(arm-none-eabi-readelf -h "$vlx")
grep -q 'Machine: *ARM$' <<<"$header" || fail "$vlx is not an ARM program"
grep -q 'Flags: *0x200, GNU EABI, software FP$' <<<"$header" || fail "$vlx is not marked as the old ABI: $(grep Flags <<<"$header")"
segments=$(arm-none-eabi-readelf -lW "$vlx")
if grep -E 'INTERP|DYNAMIC' <<<"$segments"; then fail "$vlx is not static"; fi

sections=$(arm-none-eabi-readelf -SW "$vlx")
if grep -E '\.(symtab|strtab|debug_)' <<<"$sections"; then fail "$vlx is not stripped"; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arm-none-eabi-objcopy -O binary "$vlx" "$work/stripped.bin"
arm-none-eabi-objcopy -O binary "$unstripped" "$work/unstripped.bin"
cmp -s "$work/stripped.bin" "$work/unstripped.bin" || fail "$vlx is not $unstripped stripped"

symbols=$(arm-none-eabi-nm -C "$unstripped")
grep -q ' T _start$' <<<"$symbols" || fail "$vlx lacks its process start"
grep -q ' T device_open(' <<<"$symbols" || fail "$vlx lacks the device layer"
grep -q ' T runs_on_the_handheld()' <<<"$symbols" || fail "$vlx lacks the handheld check"
if grep -E ' [A-Za-z] (SDL_|png_|uc_)|handheld::' <<<"$symbols"; then fail "$vlx holds symbols of the simulation"; fi
# The host's renderers and their 128 KB CrY table: the handheld's second
# core runs its own program, and its main core never draws.
if grep -E ' [A-Za-z] (cry_rgb565|second_arm_render|render_object_list)' <<<"$symbols"; then
  fail "$vlx holds the host's renderers"
fi

status=0
output=$(qemu-arm -cpu ti925t "$vlx" 2>&1) || status=$?
[[ $status -eq 1 ]] || fail "on a machine that is no GP2X: status $status, output: $output"
grep -q 'names no ARM920T' <<<"$output" || fail "on a machine that is no GP2X: $output"
echo "$vlx: static, old ABI, stripped, no simulation nor host renderers; refuses a machine that is no GP2X"
