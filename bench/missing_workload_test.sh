#!/usr/bin/env bash
# missing_workload_test.sh <m68k_bench>: without its workload the benchmark
# says why and ends with status 1, timed or in fixed-work mode; with it the
# fixed work runs.
set -uo pipefail
bench=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/empty.bin"
failures=0

# expect_failure <message> <arguments>...
expect_failure() {
  local message=$1 status
  shift
  "$bench" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  if [[ $status -ne 1 ]] || ! grep -qF "$message" "$scratch/err"; then
    echo "FAILED: m68k_bench $*: status $status (want 1), stderr:"
    cat "$scratch/err"
    echo "(want a line with: $message)"
    failures=$((failures + 1))
  fi
}

missing="$scratch/no-such-folder/bench68k.bin"
expect_failure "m68k_bench: cannot read the workload $missing: No such file or directory" --workload "$missing"
expect_failure "m68k_bench: cannot read the workload $missing: No such file or directory" \
  --workload "$missing" --work bench68k 1
expect_failure "m68k_bench: the workload $scratch/empty.bin is empty" --workload "$scratch/empty.bin" --work bench68k 1

if ! out=$("$bench" --work bench68k 2) || ! [[ "$out" =~ ^bench68k:\ [0-9]+\ instructions$ ]]; then
  echo "FAILED: m68k_bench --work bench68k 2 with the built workload printed: $out"
  failures=$((failures + 1))
fi
[[ $failures -eq 0 ]] && echo "passed"
exit $((failures != 0))
