#!/usr/bin/env bash
# The ARM920T model on hand-timed ARM sequences (timing_cases.S): the second
# pass of each case's loop, against the ARM9TDMI's cycle counts, at the low
# (line fill 20, uncached access 13, multiplier 1 step) and the high
# (40, 26, 4 steps) assumption.
#   arm920_timing_test.sh <plugin> <timing_cases program> <nm>
set -euo pipefail
plugin=$1 program=$2 nm=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case | instructions | cycles low | cycles high | what the count is made of
cases=$(cat <<'TABLE'
a | 4 | 7   | 7   | LDR 1, interlock 1, ADD 1, SUBS 1, taken BNE 3
b | 4 | 8   | 8   | LDRB 1, interlock 2, ADD 1, SUBS 1, taken BNE 3
c | 5 | 8   | 8   | LDRH 1, MOV 1, interlock 1, ADD 1, SUBS 1, taken BNE 3
d | 5 | 9   | 9   | CMP 1, BEQ not taken 1, B taken 3 (to the next instruction), SUBS 1, taken BNE 3
e | 3 | 8   | 8   | LDM of 4 registers 4, SUBS 1, taken BNE 3
f | 4 | 10  | 10  | LDM 4, interlock on its last register 1, ADD 1, SUBS 1, taken BNE 3
g | 6 | 60  | 112 | 4 uncached unbuffered STR 1 + 13 (26), SUBS 1, taken BNE 3
h | 4 | 8   | 11  | MUL 1 + 1 (4) steps, ADD with a register shift 2, SUBS 1, taken BNE 3
i | 4 | 20  | 33  | uncached LDR 1 + 13 (26), interlock 1, ADD 1, SUBS 1, taken BNE 3
TABLE
)

failed=0
while IFS='|' read -r name instructions low high what; do
  name=$(echo $name) instructions=$(echo $instructions) low=$(echo $low) high=$(echo $high)
  marker=$("$nm" "$program" | awk -v s="loop_$name" '$3 == s { print "0x" $1 }')
  [[ -n "$marker" ]] || { echo "FAIL: no loop_$name in $program"; exit 1; }
  if ! qemu-arm -cpu ti925t -plugin "$plugin,marker=$marker,from=2,to=3,out=$work/$name" "$program" "$name"; then
    echo "FAIL: case $name: the program failed"
    failed=1
    continue
  fi
  got=$(awk '$1 == "instructions" { i = $2 } $1 == "cycles_low" { l = $2 } $1 == "cycles_high" { h = $2 }
             END { print i, l, h }' "$work/$name")
  if [[ "$got" != "$instructions $low $high" ]]; then
    echo "FAIL: case $name ($what): instructions, low, high cycles $got, hand-timed $instructions $low $high"
    failed=1
  fi
done <<<"$cases"
[[ $failed -eq 0 ]] || exit 1
echo "the model's counts agree with the hand-timed sequences"
