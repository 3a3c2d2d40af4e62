#!/usr/bin/env bash
# The handheld's program on a GP2X's devices, faked in a private mount
# namespace under qemu-arm's ARMv4T model: /proc/cpuinfo names the stock
# firmware's ARM920T, /dev/mem is a sparse file and /dev/fb/0 a plain file.
# It maps its windows, then the framebuffer refuses the request for its
# fixed information; an existing Vellicor.eeprom stays as it was. With its
# standard output closed, no message lands in physical memory.
# Exit status 77 (skipped) where no mount namespace can be made.
set -euo pipefail
vlx=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }

namespace=()
for attempt in "unshare --user --map-root-user --mount" "unshare --mount"; do
  if $attempt true 2>/dev/null; then
    read -ra namespace <<<"$attempt"
    break
  fi
done
if [[ ${#namespace[@]} -eq 0 ]]; then
  echo "SKIP: no private mount namespace can be made here"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dev/fb" "$work/run"
printf 'Processor\t: ARM920Tid(wb) rev 0 (v4l)\nBogoMIPS\t: 99.53\n' >"$work/cpuinfo"
truncate -s $((0xC0400000)) "$work/dev/mem"
: >"$work/dev/fb/0"
: >"$work/dev/null"
head -c 128 /dev/urandom >"$work/run/Vellicor.eeprom"
cp "$work/run/Vellicor.eeprom" "$work/eeprom.before"

# The program on the faked devices; $1: what to do with its standard output.
run_on_devices() {
  "${namespace[@]}" bash -c '
    set -e
    mount --bind "$1/cpuinfo" /proc/cpuinfo
    mount --bind /dev/null "$1/dev/null"
    mount --rbind "$1/dev" /dev
    cd "$1/run"
    if [[ $3 == closed ]]; then exec qemu-arm -cpu ti925t "$2" >&-; fi
    exec qemu-arm -cpu ti925t "$2"' _ "$work" "$vlx" "$1" 2>&1
}

status=0
output=$(run_on_devices open) || status=$?

[[ $status -eq 1 ]] || fail "status $status, output: $output"
for line in 'VLX starting...' 'mmap second_arm_code_space: got (0x' 'mmap mmsp2_registers: got (0x' \
            'Opening framebuffers...' 'Error reading fixed information.'; do
  grep -qF "$line" <<<"$output" || fail "no \"$line\" in: $output"
done
if grep -q 'mmap failed!' <<<"$output"; then fail "a window was not mapped: $output"; fi
cmp -s "$work/eeprom.before" "$work/run/Vellicor.eeprom" || fail "Vellicor.eeprom changed"
[[ "$(ls "$work/run")" == "Vellicor.eeprom" ]] || fail "files left beside the EEPROM: $(ls "$work/run")"
echo "$vlx: maps its windows on the faked devices, stops at the framebuffer, EEPROM untouched"

# Standard output closed: descriptor 1 is opened on /dev/null before
# /dev/mem, whose first bytes (physical address 0) stay as they were.
truncate -s 0 "$work/dev/mem"
truncate -s $((0xC0400000)) "$work/dev/mem"
status=0
output=$(run_on_devices closed) || status=$?
[[ $status -eq 1 ]] || fail "standard output closed: status $status, output: $output"
written=$(head -c 65536 "$work/dev/mem" | tr -d '\0' | head -c 200)
[[ -z "$written" ]] || fail "standard output closed: messages in physical memory: $written"
echo "$vlx: with standard output closed, physical memory holds no message"
