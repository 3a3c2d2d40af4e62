#!/usr/bin/env bash
# Fails when a linked ARM program holds an instruction that the handheld's
# cores (ARM920T and ARM940T: ARMv4T, ARM state) lack.
#   check_armv4t.sh <objdump> <program>
set -euo pipefail
objdump=$1
program=$2

# libgcc's unwinder saves and restores iWMMXt registers (ldc2, stc2) only
# for frames that saved them, which no ARMv4T code has.
never_run='^<__gnu_Unwind_(Save|Restore)_WMMXC>:$'

"$objdump" -d "$program" | awk -v program="$program" -v never_run="$never_run" '
  BEGIN {
    later = "^(blx|clz|ldrd|strd|pld|pli|bkpt|qd?add|qd?sub|smla[btwd]|smlal[btd]|smlsl?d|smul[btw]|smuad|smusd|smml|smmul"
    later = later "|sdiv|udiv|mcrr|mrrc|ldc2|stc2|mcr2|mrc2|cdp2|ldrex|strex|clrex|rev|rbit|sxt|uxt|sel|ssat|usat|cps|srs"
    later = later "|rfe|setend|pkh|umaal|movw|movt|bfi|bfc|ubfx|sbfx|mls|dmb|dsb|isb|wfi|wfe|sev|yield|[su]h?add|[su]h?sub"
    later = later "|[su]q|[su]sa|usad|ldr[sh]+t|strht)"
  }
  /^[0-9a-f]+ <.*>:$/ { skip = ($2 ~ never_run); next }
  {
    if (split($0, field, "\t") < 3 || field[1] !~ /^ *[0-9a-f]+:$/) next
    count++
    if (skip || field[3] ~ /^\./) next  # data in the code: literal pools
    encoding = field[2]
    gsub(/ /, "", encoding)
    if (length(encoding) != 8) { print "  not ARM state: " $0; bad++ }
    else if (field[3] ~ later || $0 ~ /UNDEFINED|UNPREDICTABLE/) { print "  " $0; bad++ }
  }
  END {
    if (count < 100) { print "Only " count + 0 " instructions found in " program; exit 1 }
    if (bad) { print bad " instructions beyond ARMv4T in " program; exit 1 }
    print program ": " count " instructions, all ARMv4T"
  }' >&2
