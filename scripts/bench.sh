#!/usr/bin/env bash
# Runs every benchmark in build/bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for bench in "$root"/build/bench/*_bench; do
  echo "== $(basename "$bench")"
  "$bench"
done
