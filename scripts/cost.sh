#!/usr/bin/env bash
# Host instructions per unit of emulated work, counted by valgrind
# (independent of machine load). Each row runs a bench program's fixed-work
# mode (`<program> --work <case> <n>`, see bench/fixed_work.h) at two sizes,
# counts the instructions of its measured part, and divides the difference
# by the difference in emulated work, so set-up cancels. A row that cannot be
# measured says why; the others are still measured, and the status is 1.
# Then the handheld's cores: the main core's ARM instructions and estimated
# cycles per showcase frame, by unit, and per 68000 instruction (bench68k)
# and GPU instruction, on the program that ships (newlib, ARMv4T) under
# qemu-arm with the ARM920T model of tools/arm920 (a minute or two); the
# second core's ARM instructions per picture on the emulated ARM940T; all
# beside the 200 MHz cores' 3.33 M cycles per frame at 60 frames a second.
# The cycles are a model's estimates at two memory assumptions, not a
# device's measurements.
#   scripts/cost.sh [pattern]   only the rows whose work matches the pattern
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_dir="$root/build/bench"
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
# The main core: the program that ships (build-arm's measuring build: the
# same sources, toolchain and flags, with the device calls of
# tools/arm920/measuring) under qemu-arm with the ARM920T model
# (tools/arm920, build/libarm920.so). The showcase runs 40 frames (START,
# then L and R); frames 11 to 40 are counted. The model's cycles are
# estimates at two assumptions, low and high: a line fill of 20 or 40
# cycles, an uncached access of 13 or 26 (the program's /dev/mem windows
# are uncached), the multiplier's early termination after 1 or 4 steps.
arm_dir="$root/build-arm"
plugin="$root/build/libarm920.so"
showcase_cartridge="$root/build/cartridges/showcase.jag"
bench68k_workload="$bench_dir/bench68k.bin"
showcase_run_frames=40
first_counted_frame=10
bench68k_passes=200
clock_hz=200000000
budget="3.33 M cycles a frame (200 MHz / 60)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# units_from_map <linker map>: "<start> <end> own|library <unit>" for every
# piece of code in it, the unit from its source file.
units_from_map() {
  (cd "$root" && find src tools/arm920/measuring \( -name '*.cpp' -o -name '*.S' \) -not -path 'src/platform/simulated/*' |
     awk -F/ '{ print $NF ".obj", $0 }') >"$work/sources"
  awk -v sources="$work/sources" '
    BEGIN { while ((getline line < sources) > 0) { split(line, f, " "); source[f[1]] = f[2] } }
    function hex(s,    n, i) {
      n = 0
      for (i = 3; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", tolower(substr(s, i, 1))) - 1
      return n
    }
    function unit(path,    member, m) {
      if (match(path, /\(.*\)$/)) {
        member = substr(path, RSTART + 1, RLENGTH - 2)
        if (path !~ /lib(vlx_lib|m68k_cpu)\.a\(/ || !(member in source)) return "library library calls"
        path = source[member]
      } else if (match(path, /CMakeFiles\/[^\/]*\.dir\//)) {
        path = substr(path, 1, RSTART - 1) substr(path, RSTART + RLENGTH, length(path) - RSTART - RLENGTH - 3)
      }
      if (path ~ /^src\/m68k\/cpu\//) return "own 68000 interpreter"
      if (path ~ /^src\/m68k\// || path ~ /^src\/core\/memory\.cpp$/) return "own 68000 bus callbacks"
      if (path ~ /^src\/risc\/(handlers\/|jr\.cpp|jump\.cpp|nop\.cpp)/) return "own GPU handlers"
      if (path ~ /^src\/risc\//) return "own GPU run loop"
      if (path ~ /^src\/blitter\//) return "own blitter"
      if (path ~ /^src\/(tom|jerry)\//) return "own bus handlers"
      if (path ~ /^src\/core\/(scheduler|console)\.cpp$/) return "own scheduler and profiler"
      if (path ~ /^src\/platform\/firmware\//) return "own system calls"
      return "own other"
    }
    /^\.text/ { in_text = 1; next }
    /^\.[a-z]/ && !/^\.text/ { in_text = 0 }
    !in_text { next }
    /^ \.text/ {
      if (NF >= 4) { start = $2; size = $3; file = $4 }
      else { getline; start = $1; size = $2; file = $3 }
      if (start ~ /^0x/ && size ~ /^0x/ && hex(size) > 0)
        printf "%x %x %s\n", hex(start), hex(start) + hex(size), unit(file)
    }' "$1"
}

# arm920 <report> <program and arguments...>: runs a program of build-arm
# under the model, with the arguments after the program's (PLUGIN_ARGS).
arm920() {
  local report=$1
  shift
  qemu-arm -cpu ti925t -plugin "$plugin,$PLUGIN_ARGS,out=$report" "$@"
}

# handheld_ready <program>: says why the model cannot run the program, if so.
handheld_ready() {
  command -v qemu-arm >/dev/null || { echo "qemu-arm is missing (scripts/install-deps.sh installs it)"; return 1; }
  [[ -f "$plugin" ]] || { echo "no model $plugin (make cost builds it)"; return 1; }
  [[ -x "$arm_dir/$1" && -f "$arm_dir/$1.map" ]] || { echo "no program $arm_dir/$1 (make cost builds it)"; return 1; }
}

# symbol_address <linker map> <name as the map writes it>: from the map, so
# that a stripped program still has its marker.
symbol_address() { awk -v s="$2" 'NF == 2 && $1 ~ /^0x/ && $2 == s && !found { print $1; found = 1 }' "$1"; }

# figure <report> <key>
figure() { awk -v k="$2" '$1 == k { print $2 }' "$1"; }
millions() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.3f M", a / n / 1e6 }'; }
ratio() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.2f", a / n }'; }
frames_a_second() { awk -v c="$1" -v n="$2" -v hz="$clock_hz" 'BEGIN { printf "%.1f frames a second", hz / (c / n) }'; }

row() { printf '| %-62s | %-40s | %-52s |\n' "$1" "$2" "$3"; }
failed_row() {
  row "$1" "failed: $2" "$3"
  failed=$((failed + 1))
}

wanted() { [[ -z "$filter" || "$1" == *$filter* ]]; }

echo
row "on the handheld (estimates of the ARM920T model)" "figure" "beside"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..64})" "$(printf -- '-%.0s' {1..42})" "$(printf -- '-%.0s' {1..54})"

# The showcase on the main core.
showcase_rows="main core, showcase frame|GPU instruction"
if wanted "main core, showcase frame" || wanted "GPU instruction"; then
  counted=$((showcase_run_frames - first_counted_frame))
  why=""
  if ! why=$(handheld_ready vlx_measuring); then :
  elif [[ ! -f "$showcase_cartridge" ]]; then why="no showcase cartridge $showcase_cartridge (make cost builds it)"
  else
    units_from_map "$arm_dir/vlx_measuring.map" >"$work/units"
    marker=$(symbol_address "$arm_dir/vlx_measuring.map" "device_render_requested()")
    mkdir -p "$work/showcase"
    cp "$showcase_cartridge" "$work/showcase/Vellicor.jag"
    truncate -s $((0xC0400000)) "$work/showcase/dev-mem"
    if [[ -z "$marker" ]]; then why="no device_render_requested in $arm_dir/vlx_measuring"
    elif ! (cd "$work/showcase" &&
            PLUGIN_ARGS="marker=$marker,from=$first_counted_frame,to=$showcase_run_frames,units=$work/units" \
              arm920 "$work/showcase.report" "$arm_dir/vlx_measuring" "$showcase_run_frames" dev-mem \
              >"$work/showcase.out" 2>&1); then
      why="vlx_measuring ended with a failure: $(tail -n 3 "$work/showcase.out" | tr '\n' ' ')"
    elif [[ "$(figure "$work/showcase.report" marker_hits)" -lt $showcase_run_frames ]]; then
      why="the showcase ended before frame $showcase_run_frames"
    fi
  fi
  if [[ -n "$why" ]]; then
    wanted "main core, showcase frame" && failed_row "main core, showcase frame" "$why" "$budget"
    wanted "GPU instruction" && failed_row "showcase, per GPU instruction" "$why" ""
  else
    r="$work/showcase.report"
    instructions=$(figure "$r" instructions) low=$(figure "$r" cycles_low) high=$(figure "$r" cycles_high)
    if wanted "main core, showcase frame"; then
      row "main core, showcase frame: ARM instructions" "$(millions "$instructions" $counted)" "$budget"
      row "main core, showcase frame: estimated cycles, low" "$(millions "$low" $counted) ($(frames_a_second "$low" $counted))" "$budget"
      row "main core, showcase frame: estimated cycles, high" "$(millions "$high" $counted) ($(frames_a_second "$high" $counted))" "$budget"
      row "main core, showcase frame: estimated cycles, pipeline alone" "$(millions "$(figure "$r" pipeline_cycles)" $counted)" \
          "$(awk -v n=$counted -v t="$(figure "$r" taken_branches)" -v u="$(figure "$r" uncached_accesses)" \
               'BEGIN { printf "%d taken branches, %d uncached accesses", t / n, u / n }')"
      # By unit, in a fixed order; a unit's library calls are also charged to it beside.
      row "main core, showcase frame, by unit" "ARM instructions, estimated cycles low / high" ""
      for name in "68000 interpreter" "68000 bus callbacks" "GPU run loop" "GPU handlers" "blitter" "bus handlers" \
                  "library calls" "scheduler and profiler" "system calls" "other"; do
        read -r u_instructions u_low u_high w_instructions w_low w_high < <(
          awk -F'\t' -v n="$name" '$1 == "unit" && $2 == n { print $3, $4, $5, $6, $7, $8; found = 1 }
                                    END { if (!found) print 0, 0, 0, 0, 0, 0 }' "$r")
        beside=""
        [[ "$w_instructions" != "$u_instructions" ]] &&
          beside="with its library calls: $(millions "$w_instructions" $counted), $(millions "$w_low" $counted) / $(millions "$w_high" $counted)"
        row "main core, showcase frame: $name" \
            "$(millions "$u_instructions" $counted), $(millions "$u_low" $counted) / $(millions "$u_high" $counted)" \
            "$beside"
      done
    fi
    if wanted "GPU instruction"; then
      gpu=$(sed -n 's/^measuring: .*: \([0-9]*\) GPU instructions, \([0-9]*\) DSP instructions$/\1/p' "$work/showcase.out")
      dsp=$(sed -n 's/^measuring: .*: \([0-9]*\) GPU instructions, \([0-9]*\) DSP instructions$/\2/p' "$work/showcase.out")
      if [[ -z "$gpu" || "$gpu" -eq 0 ]]; then
        failed_row "showcase, per GPU instruction" "no GPU instructions counted" ""
      else
        read -r risc_instructions risc_low risc_high < <(awk -F'\t' '$1 == "unit" && ($2 == "GPU run loop" || $2 == "GPU handlers") {
            i += $6; l += $7; h += $8 } END { print i + 0, l + 0, h + 0 }' "$r")
        note="$((gpu / counted)) GPU instructions a frame"
        [[ "$dsp" -gt 0 ]] && note="$note, and $((dsp / counted)) DSP instructions counted with them"
        row "showcase, ARM instructions per GPU instruction" "$(ratio "$risc_instructions" $((gpu + dsp)))" "$note"
        row "showcase, estimated cycles per GPU instruction, low / high" \
            "$(ratio "$risc_low" $((gpu + dsp))) / $(ratio "$risc_high" $((gpu + dsp)))" "GPU run loop and handlers, library calls included"
      fi
    fi
  fi
fi

# bench68k on the 68000 interpreter, built as the shipped program is.
if wanted "bench68k" || wanted "68000 instruction"; then
  why=""
  if ! why=$(handheld_ready bench68k_driver); then :
  elif [[ ! -f "$bench68k_workload" ]]; then why="no workload $bench68k_workload (make cost builds it)"
  else
    marker=$(symbol_address "$arm_dir/bench68k_driver.map" measured_window)
    if [[ -z "$marker" ]]; then why="no measured_window in $arm_dir/bench68k_driver"
    elif ! PLUGIN_ARGS="marker=$marker,from=1,to=2" arm920 "$work/bench68k.report" \
              "$arm_dir/bench68k_driver" "$bench68k_workload" $bench68k_passes >"$work/bench68k.out" 2>&1; then
      why="bench68k_driver ended with a failure: $(tail -n 3 "$work/bench68k.out" | tr '\n' ' ')"
    fi
  fi
  m68k=$(sed -n 's/^bench68k: \([0-9]*\) 68000 instructions$/\1/p' "$work/bench68k.out" 2>/dev/null || true)
  if [[ -z "$why" && -z "$m68k" ]]; then why="bench68k_driver printed no instruction count"; fi
  if [[ -n "$why" ]]; then
    failed_row "bench68k, per 68000 instruction" "$why" ""
  else
    r="$work/bench68k.report"
    row "bench68k, ARM instructions per 68000 instruction" "$(ratio "$(figure "$r" instructions)" "$m68k")" \
        "$bench68k_passes passes, $m68k 68000 instructions"
    row "bench68k, estimated cycles per 68000 instruction, low / high" \
        "$(ratio "$(figure "$r" cycles_low)" "$m68k") / $(ratio "$(figure "$r" cycles_high)" "$m68k")" ""
  fi
fi

# second_core_instructions <frames>: the emulated ARM940T's instructions.
second_core_instructions() {
  local out
  out=$("$bench_dir/showcase_frames" arm "$1") || { echo "cost: showcase_frames arm $1 failed: $out" >&2; return 1; }
  sed -n 's/^second core: \([0-9]*\) ARM instructions$/\1/p' <<<"$out"
}

# The second core: ARM instructions per picture on the emulated ARM940T,
# differenced at two run lengths.
if wanted "second core, showcase"; then
  if ! count_small=$(second_core_instructions 20) || ! count_large=$(second_core_instructions 80); then
    failed_row "second core, showcase: ARM instructions" "see above" "$budget"
  else
    row "second core, showcase: ARM instructions" \
        "$(awk -v a="$count_small" -v b="$count_large" 'BEGIN { printf "%.3f M per picture", (b - a) / 60 / 1e6 }')" "$budget"
  fi
fi
if [[ $failed -gt 0 ]]; then
  echo "cost: $failed row(s) not measured" >&2
  exit 1
fi
