#!/usr/bin/env bash
# The handheld's program on a GP2X's devices, faked in a private mount
# namespace under qemu-arm's ARMv4T model: /dev/mem is a sparse file and
# /dev/fb/0 a plain file. With the /proc/cpuinfo of the stock firmware's
# 2.4 kernel or of a later one, it maps its windows, then the framebuffer
# refuses the request for its fixed information; with another processor's
# it stops before opening /dev/mem. An existing Vellicor.eeprom stays as it
# was. With its standard output closed, no message lands in physical
# memory. Exit status 77 (skipped) where no mount namespace can be made.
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

cpuinfo_folder=$(dirname "$(realpath "$0")")/cpuinfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run_on_fake_devices <cpuinfo file> [closed]: sets status and output; with
# "closed" the program starts with its standard output closed.
run_on_fake_devices() {
  rm -rf "$work/dev" "$work/run"
  mkdir -p "$work/dev/fb" "$work/run"
  cp "$1" "$work/cpuinfo"
  truncate -s $((0xC0400000)) "$work/dev/mem"
  : >"$work/dev/fb/0"
  : >"$work/dev/null"
  head -c 128 /dev/urandom >"$work/run/Vellicor.eeprom"
  cp "$work/run/Vellicor.eeprom" "$work/eeprom.before"
  status=0
  output=$("${namespace[@]}" bash -c '
    set -e
    mount --bind "$1/cpuinfo" /proc/cpuinfo
    mount --bind /dev/null "$1/dev/null"
    mount --rbind "$1/dev" /dev
    cd "$1/run"
    if [[ $3 == closed ]]; then exec qemu-arm -cpu ti925t "$2" >&-; fi
    exec qemu-arm -cpu ti925t "$2"' _ "$work" "$vlx" "${2:-open}" 2>&1) || status=$?
  cmp -s "$work/eeprom.before" "$work/run/Vellicor.eeprom" || fail "$1: Vellicor.eeprom changed"
  [[ "$(ls "$work/run")" == "Vellicor.eeprom" ]] || fail "$1: files left beside the EEPROM: $(ls "$work/run")"
}

for cpuinfo in gp2x_firmware_2.4.25 later_kernel; do
  run_on_fake_devices "$cpuinfo_folder/$cpuinfo"
  [[ $status -eq 1 ]] || fail "$cpuinfo: status $status, output: $output"
  for line in 'VLX starting...' 'mmap second_arm_code_space: got (0x' 'mmap mmsp2_registers: got (0x' \
              'Opening framebuffers...' 'Error reading fixed information.'; do
    grep -qF "$line" <<<"$output" || fail "$cpuinfo: no \"$line\" in: $output"
  done
  if grep -q 'mmap failed!' <<<"$output"; then fail "$cpuinfo: a window was not mapped: $output"; fi
done

run_on_fake_devices "$cpuinfo_folder/other_processor"
[[ $status -eq 1 ]] || fail "other_processor: status $status, output: $output"
grep -q 'names no ARM920T' <<<"$output" || fail "other_processor: $output"
if grep -q 'mmap' <<<"$output"; then fail "other_processor: went on to map windows: $output"; fi
echo "$vlx: maps its windows on the faked devices with a 2.4 or later kernel's processor line, stops at the framebuffer," \
  "refuses another processor, EEPROM untouched"

# Standard output closed: descriptor 1 is opened on /dev/null before
# /dev/mem, whose first bytes (physical address 0) stay as they were.
run_on_fake_devices "$cpuinfo_folder/gp2x_firmware_2.4.25" closed
[[ $status -eq 1 ]] || fail "standard output closed: status $status, output: $output"
written=$(head -c 65536 "$work/dev/mem" | tr -d '\0' | head -c 200)
[[ -z "$written" ]] || fail "standard output closed: messages in physical memory: $written"
echo "$vlx: with standard output closed, physical memory holds no message"
