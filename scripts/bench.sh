#!/usr/bin/env bash
# Runs every benchmark in build/bench/; a program that fails is named at the
# end and the status is 1.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
programs=("$root"/build/bench/*_bench)
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "bench: no bench programs in $root/build/bench (make bench builds them)" >&2
  exit 1
fi
read -r load _ </proc/loadavg
echo "Host time on this machine ($(nproc) processors, load average $load): other work lowers these"
echo "figures. \`make cost\` counts host instructions instead, whatever the load."
failed=()
for bench in "${programs[@]}"; do
  echo
  echo "== $(basename "$bench")"
  "$bench" || failed+=("$(basename "$bench")")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
