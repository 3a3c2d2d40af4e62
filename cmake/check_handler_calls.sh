#!/usr/bin/env bash
# Fails when the 68000 interpreter's code (but for the opcode table's
# building) calls memcpy, memmove or memset. ARMv4T has no unaligned loads,
# so GCC turns a fixed-size copy it cannot prove aligned into such a call:
# one on every instruction fetch or flag store would cost more than the
# instruction itself.
#   check_handler_calls.sh <objdump> <object, archive or program>
set -euo pipefail
objdump=$1
file=$2

"$objdump" -d -C "$file" | awk -v file="$file" '
  /^[0-9a-f]+ <.*>:$/ {
    name = $0
    sub(/^[0-9a-f]+ </, "", name)
    sub(/>:$/, "", name)
    table = (name ~ /install_|m68k_build_opcode_table/)
    functions++
    next
  }
  /\tb(l)?(eq|ne|cs|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?\t+[0-9a-f]+ <(__aeabi_)?(memcpy|memmove|memset|memclr)[0-9]*>/ {
    if (table) next
    print "  " name ": " $0
    bad++
  }
  END {
    if (functions < 100) { print "Only " functions + 0 " functions found in " file; exit 1 }
    if (bad) { print bad " library copy calls in the 68000 interpreter (" file ")"; exit 1 }
    print file ": " functions " functions, no library copy calls"
  }' >&2
