#!/usr/bin/env bash
# run_script_test.sh <scripts/run.sh> <showcase.jag> <demo.jag>: run.sh puts
# the showcase into run/ only where no cartridge is there or the one there
# is a copy it recorded as its own; any other cartridge stays as it is.
set -uo pipefail
run_script=$1 showcase=$2 demo=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# A checkout of its own: the script, the built cartridges, and a stand-in for
# the emulator that reports which cartridge it would run.
root=$scratch/checkout
mkdir -p "$root/scripts" "$root/build/cartridges"
cp "$run_script" "$root/scripts/run.sh"
cp "$showcase" "$root/build/cartridges/showcase.jag"
cp "$demo" "$root/build/cartridges/demo.jag"
printf '#!/bin/sh\necho "vlx in $(pwd)"\n' >"$root/build/vlx"
chmod +x "$root/build/vlx"
cartridge=$root/run/Vellicor.jag

run() {
  if ! bash "$root/scripts/run.sh" >"$scratch/out" 2>&1 || ! grep -qx "vlx in $root/run" "$scratch/out"; then
    echo "FAILED: run.sh did not start the emulator in run/:"
    cat "$scratch/out"
    failures=$((failures + 1))
  fi
}
# expect <case> <file run/Vellicor.jag should equal>
expect() {
  if ! cmp -s "$cartridge" "$2"; then
    echo "FAILED: $1: run/Vellicor.jag is not $(basename "$2")"
    failures=$((failures + 1))
  fi
}

# No cartridge: the showcase is copied in.
rm -rf "$root/run"
run
expect "an empty run/" "$showcase"

# The user's own copy of the demo cartridge, with or without an earlier
# copy of the script's recorded, stays.
for earlier in no yes; do
  rm -rf "$root/run"
  mkdir -p "$root/run"
  [[ $earlier == yes ]] && run
  cp "$demo" "$cartridge"
  cp "$demo" "$scratch/users"
  run
  expect "the user's demo copy (an earlier copy recorded: $earlier)" "$scratch/users"
  run
  expect "the user's demo copy, second run (an earlier copy recorded: $earlier)" "$scratch/users"
done

# The user's own copy of the showcase, never recorded, stays even when the
# built showcase changes.
rm -rf "$root/run"
mkdir -p "$root/run"
cp "$showcase" "$cartridge"
cp "$showcase" "$scratch/users"
printf 'changed' >>"$root/build/cartridges/showcase.jag"
run
expect "the user's showcase copy" "$scratch/users"

# The script's own copy is brought up to date.
rm -rf "$root/run"
cp "$showcase" "$root/build/cartridges/showcase.jag"
run
printf 'changed' >>"$root/build/cartridges/showcase.jag"
run
expect "the script's own earlier copy" "$root/build/cartridges/showcase.jag"

[[ $failures -eq 0 ]] && echo "passed"
exit $((failures != 0))
