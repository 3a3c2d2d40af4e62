#!/usr/bin/env bash
# Marks a linked 32-bit little-endian ARM program as the old ABI: its ELF
# header's flags (e_flags, at byte 36) become 0x200, EABI version 0 with
# software floating point, as the programs of Linux 2.4 are.
set -euo pipefail
file=$1
[[ "$(od -An -tx1 -N20 "$file" | tr -d ' \n')" == 7f454c46010101*2800* ]] || {
  echo "$file is no 32-bit little-endian ARM ELF file" >&2
  exit 1
}
printf '\000\002\000\000' | dd of="$file" bs=1 seek=36 count=4 conv=notrunc status=none
