#!/usr/bin/env bash
# The handheld build's check of the 68000 interpreter's library copy calls
# (cmake/check_handler_calls.sh) on small ARMv4T objects: it passes clean
# code and a copy call while the table is built, and fails a copy call
# anywhere else, naming the function.
#   handler_calls_check_test.sh <check script> <arm-none-eabi-g++> <arm-none-eabi-objdump>
set -euo pipefail
check=$1
compiler=$2
objdump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# <name> <extra source>: an object of 120 small functions and the extra one.
object() {
  {
    echo '#include <cstring>'
    for i in $(seq 1 120); do echo "unsigned step_$i(unsigned x) { return x * $i + 1; }"; done
    echo "$2"
  } >"$work/$1.cpp"
  "$compiler" -march=armv4t -marm -O2 -c "$work/$1.cpp" -o "$work/$1.o"
}

failed=0
expect() {  # <name> <0 pass, 1 fail> [text the failure names]
  local status=0
  bash "$check" "$objdump" "$work/$1.o" 2>"$work/$1.out" || status=$?
  if [[ $status -ne $2 ]] || { [[ -n "${3:-}" ]] && ! grep -q "$3" "$work/$1.out"; }; then
    echo "$1: status $status, wanted $2${3:+ naming $3}:"
    cat "$work/$1.out"
    failed=1
  fi
}

object clean 'unsigned load_word(const unsigned short* p) { return *p; }'
object fetch_copy 'unsigned short next_word(const void* p) { unsigned short w; std::memcpy(&w, p, 2); return w; }'
object table_fill 'void install_alu(void (**t)(), unsigned n) { std::memset(t, 0, n * sizeof *t); }'
object handler_fill 'void clear_registers(unsigned* d, unsigned n) { std::memset(d, 0, n * 4); }'
object handler_move 'void shift_block(char* d, unsigned n) { std::memmove(d + 1, d, n); }'

expect clean 0
expect fetch_copy 1 'next_word'
expect table_fill 0
expect handler_fill 1 'clear_registers'
expect handler_move 1 'shift_block'
exit $failed
