#!/usr/bin/env bash
# Host instructions per unit of emulated work, counted by valgrind
# (independent of machine load). Each row runs a bench program's fixed-work
# mode (`<program> --work <case> <n>`, see bench/fixed_work.h) at two sizes,
# counts the instructions of its measured part, and divides the difference
# by the difference in emulated work, so set-up cancels. A row that cannot be
# measured says why; the others are still measured, and the status is 1.
# Then the showcase's cost on the handheld's two cores, in ARM instructions
# (bench/showcase_frames, also differenced at two run lengths): the main
# core's per emulated frame, counted under qemu-arm on the armel build (a
# few minutes), and the second core's per picture, on the emulated
# ARM940T; both beside the 200 MHz cores' 3.33 M cycles per frame at 60
# frames a second (an instruction takes a cycle or more).
#   scripts/cost.sh [pattern]   only the rows whose work matches the pattern
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_dir="$root/build/bench"
armel_bench_dir="$root/build-armel/bench"
armel_root=${VLX_ARMEL_ROOT:-/opt/vlx-armel}
filter="${1:-}"

# One row a line: work | program | case | small n | large n | unit | target
# (host instructions per unit, or - for none).
rows=$(cat <<'EOF'
68000, bench68k                        | m68k_bench         | bench68k  | 100 | 600 | 68000 instruction | 40
RISC, move/add loop                    | risc_bench         | move_add  | 10  | 60  | RISC instruction  | 20
RISC, LOAD/STORE copy loop             | risc_bench         | copy      | 10  | 60  | RISC instruction  | 28
RISC, pixel loop                       | risc_bench         | pixel     | 10  | 60  | RISC instruction  | 20
blitter, 320 x 240 phrase 16-bit fill  | blitter_bench      | fill      | 2   | 10  | pixel             | 2.5
blitter, 320 x 240 copy                | blitter_bench      | copy      | 2   | 10  | pixel             | 8
renderer, main core, benchmark picture | tom_renderer_bench | main_core | 2   | 10  | output pixel      | 15
whole system, showcase cartridge       | showcase_bench     | frames    | 20  | 80  | emulated frame    | -
EOF
)

command -v valgrind >/dev/null || { echo "cost: valgrind is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

trim() { sed -e 's/^ *//' -e 's/ *$//' <<<"$1"; }

# measure <program> <case> <n>: prints "<host instructions> <emulated work>",
# or says on standard error why it cannot and returns 1.
measure() {
  local out
  if [[ ! -x "$bench_dir/$1" ]]; then
    echo "cost: no program $bench_dir/$1 (make cost builds it)" >&2
    return 1
  fi
  if ! out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
               '--toggle-collect=*fixed_work*' "$bench_dir/$1" --work "$2" "$3" 2>&1 </dev/null); then
    # The program's own words, without valgrind's; valgrind's when it has none.
    local said
    said=$(grep -v '^==[0-9]*==' <<<"$out")
    echo "cost: $1 --work $2 $3 failed: ${said:-$(tail -n 5 <<<"$out")}" >&2
    return 1
  fi
  local host work
  host=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' <<<"$out")
  work=$(sed -n "s/^$2: \([0-9]*\) .*/\1/p" <<<"$out")
  [[ -n "$host" && -n "$work" ]] || { echo "cost: no figures from $1 --work $2 $3" >&2; return 1; }
  echo "$host $work"
}

failed=0
printf '| %-38s | %-30s | %-20s |\n' "work" "host instructions" "target"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "$(printf -- '-%.0s' {1..32})" "$(printf -- '-%.0s' {1..22})"
while IFS='|' read -r work program case small large unit target; do
  work=$(trim "$work"); program=$(trim "$program"); case=$(trim "$case")
  small=$(trim "$small"); large=$(trim "$large"); unit=$(trim "$unit"); target=$(trim "$target")
  [[ -z "$filter" || "$work" == *$filter* ]] || continue
  if ! small_figures=$(measure "$program" "$case" "$small") ||
     ! large_figures=$(measure "$program" "$case" "$large"); then
    printf '| %-38s | %-30s | %-20s |\n' "$work" "failed (see above)" "$target"
    failed=$((failed + 1))
    continue
  fi
  read -r host_small work_small <<<"$small_figures"
  read -r host_large work_large <<<"$large_figures"
  figure=$(awk -v a="$host_small" -v b="$host_large" -v x="$work_small" -v y="$work_large" \
             'BEGIN { printf "%.2f", (b - a) / (y - x) }')
  verdict=""
  if [[ "$target" != "-" ]]; then
    verdict=$(awk -v f="$figure" -v t="$target" 'BEGIN { print (f <= t) ? "" : " (over)" }')
    target="$target or fewer"
  fi
  printf '| %-38s | %-30s | %-20s |\n' "$work" "$figure per $unit" "$target$verdict"
done <<<"$rows"

# ---- On the handheld's cores ----

# main_core_instructions <frames>: ARM instructions the armel build runs for
# the showcase's first <frames> frames, all on its main thread: qemu-arm logs
# each block it translates (in_asm: its instructions) and each block it
# runs (exec, with chaining off so that every run is logged); the runs of
# each block times its instructions. (One instruction per block, -singlestep,
# counts the same to within a few dozen over the whole run, five times
# slower.)
main_core_instructions() {
  local count
  count=$(qemu-arm -L /usr/arm-linux-gnueabi \
            -E LD_LIBRARY_PATH="$armel_root/lib/arm-linux-gnueabi:$armel_root/usr/lib/arm-linux-gnueabi" \
            -d in_asm,exec,nochain -D /dev/stderr "$armel_bench_dir/showcase_frames" main "$1" 2>&1 >/dev/null |
          awk '/^IN:/ { block = 1; start = ""; n = 0; next }
               block && /^0x[0-9a-f]+:/ { if (start == "") start = substr($1, 3, 8); n++; next }
               block && start != "" { size[start] = n; block = 0 }
               /^Trace / { split($4, field, "/"); runs[field[2]]++ }
               END { for (pc in runs) total += runs[pc] * size[pc]; printf "%.0f\n", total }')
  [[ "$count" -gt 0 ]] || { echo "cost: no ARM instructions counted for $1 frames" >&2; return 1; }
  echo "$count"
}

# second_core_instructions <frames>: the emulated ARM940T's instructions.
second_core_instructions() {
  local out
  out=$("$bench_dir/showcase_frames" arm "$1") || { echo "cost: showcase_frames arm $1 failed: $out" >&2; return 1; }
  sed -n 's/^second core: \([0-9]*\) ARM instructions$/\1/p' <<<"$out"
}

per_frame() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.3f M", (b - a) / n / 1e6 }'; }

budget="3.33 M cycles (200 MHz / 60)"
handheld_rows=$(cat <<'EOF'
main core, showcase   | main_core_instructions   | 10 | 40 | emulated frame
second core, showcase | second_core_instructions | 20 | 80 | picture
EOF
)
echo
printf '| %-38s | %-30s | %-28s |\n' "on the handheld" "ARM instructions" "budget"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "$(printf -- '-%.0s' {1..32})" "$(printf -- '-%.0s' {1..30})"
while IFS='|' read -r work counter small large unit; do
  work=$(trim "$work"); counter=$(trim "$counter"); small=$(trim "$small"); large=$(trim "$large"); unit=$(trim "$unit")
  [[ -z "$filter" || "$work" == *$filter* ]] || continue
  if ! count_small=$("$counter" "$small") || ! count_large=$("$counter" "$large"); then
    printf '| %-38s | %-30s | %-28s |\n' "$work" "failed (see above)" "$budget"
    failed=$((failed + 1))
    continue
  fi
  figure=$(per_frame "$count_small" "$count_large" $((large - small)))
  printf '| %-38s | %-30s | %-28s |\n' "$work" "$figure per $unit" "$budget"
done <<<"$handheld_rows"
if [[ $failed -gt 0 ]]; then
  echo "cost: $failed row(s) not measured" >&2
  exit 1
fi
