#!/usr/bin/env bash
# run_fuzzer.sh <fuzzer> <committed corpus> <scratch folder> <libFuzzer flags>...
# Runs a fixed number of inputs, seeded, starting from the committed corpus;
# new inputs go to the scratch folder, never into the repository.
set -euo pipefail
fuzzer=$1 corpus=$2 scratch=$3
shift 3
rm -rf "$scratch"
mkdir -p "$scratch/new" "$scratch/work"
cd "$scratch/work"
exec "$fuzzer" -seed=1 -max_len=4096 -timeout=60 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$@" "$scratch/new" "$corpus"
