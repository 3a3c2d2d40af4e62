#!/usr/bin/env bash
# The handheld's program on a GP2X's devices, faked in a private mount
# namespace under qemu-arm's ARMv4T model: /dev/mem is a sparse file and
# /dev/fb/0 and /dev/fb/1 plain files. With the /proc/cpuinfo of the stock
# firmware's 2.4 kernel or of a later one, it maps its windows, then the
# framebuffer refuses the request for its fixed information; with another
# processor's it stops before opening /dev/mem. With its standard output
# closed, no message lands in physical memory.
# Under screen_info_answer, which answers that request with the GP2X's two
# framebuffers, it goes on past them and starts the second core; every end
# stops the core again (held in reset, its clock off): the missing
# cartridge's exit, an end signal at the title (the orderly end) and a fatal
# signal there. An existing Vellicor.eeprom keeps its contents throughout
# (the orderly end saves them back unchanged).
# Usage: handheld_devices_test.sh <build-arm/vlx> <screen_info_answer>.
# Exit status 77 (skipped) where no mount namespace can be made, or where
# ptrace is refused: then the cases without screen_info_answer still run
# and must pass, and only a failure among them gives 1.
set -euo pipefail
vlx=$(realpath "$1")
answer=${2:-}
fail() { echo "FAIL: $*"; exit 1; }
[[ -x "$answer" ]] || fail "screen_info_answer is missing at \"$answer\" (the host tree builds it: make build)"
answer=$(realpath "$answer")

namespace=()
for attempt in "unshare --user --map-root-user --mount" "unshare --mount"; do
  if $attempt true 2>/dev/null; then
    read -ra namespace <<<"$attempt"
    break
  fi
done
if [[ ${#namespace[@]} -eq 0 ]]; then
  echo "SKIP: no private mount namespace can be made here"
  exit 77
fi

cpuinfo_folder=$(dirname "$(realpath "$0")")/cpuinfo
work=$(mktemp -d)
running=""
trap 'if [[ -n $running ]]; then kill "$running" 2>/dev/null || true; wait "$running" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

# Physical addresses of the registers the cases read and preset.
sysclkenreg=$((0xC0000904))
gpio_c_levels=$((0xC0001184))
dualctrl940=$((0xC0003B48))

register16() { od -An -tu2 --endian=little -j "$1" -N2 "$work/dev/mem" | tr -d ' '; }
set_register16() {
  printf "\\x$(printf %02x $(($2 & 0xFF)))\\x$(printf %02x $(($2 >> 8)))" |
    dd of="$work/dev/mem" bs=1 seek="$1" conv=notrunc status=none
}

# lay_out_devices <cpuinfo file>: fresh devices and working folder, with an
# EEPROM file of random words.
lay_out_devices() {
  rm -rf "$work/dev" "$work/run"
  mkdir -p "$work/dev/fb" "$work/run"
  cp "$1" "$work/cpuinfo"
  truncate -s $((0xC0400000)) "$work/dev/mem"
  : >"$work/dev/fb/0"
  : >"$work/dev/fb/1"
  : >"$work/dev/null"
  head -c 128 /dev/urandom >"$work/run/Vellicor.eeprom"
  cp "$work/run/Vellicor.eeprom" "$work/eeprom.before"
}

# The command after "$1 open|closed" runs in the namespace on the faked
# devices, in the working folder; "closed" closes its standard output.
in_namespace='
  set -e
  mount --bind "$1/cpuinfo" /proc/cpuinfo
  mount --bind /dev/null "$1/dev/null"
  mount --rbind "$1/dev" /dev
  cd "$1/run"
  mode=$2
  shift 2
  if [[ $mode == closed ]]; then exec "$@" >&-; fi
  exec "$@"'

# check_run_folder <case> <files>: the EEPROM as it was, and no other files
# than those named.
check_run_folder() {
  cmp -s "$work/eeprom.before" "$work/run/Vellicor.eeprom" || fail "$1: Vellicor.eeprom changed"
  [[ "$(ls "$work/run" | tr '\n' ' ')" == "$2 " ]] || fail "$1: files left in the working folder: $(ls "$work/run")"
}

# run_on_fake_devices <cpuinfo file> [closed]: sets status and output; with
# "closed" the program starts with its standard output closed.
run_on_fake_devices() {
  lay_out_devices "$1"
  status=0
  output=$("${namespace[@]}" bash -c "$in_namespace" _ "$work" "${2:-open}" qemu-arm -cpu ti925t "$vlx" 2>&1) || status=$?
  check_run_folder "$1" Vellicor.eeprom
}

for cpuinfo in gp2x_firmware_2.4.25 later_kernel; do
  run_on_fake_devices "$cpuinfo_folder/$cpuinfo"
  [[ $status -eq 1 ]] || fail "$cpuinfo: status $status, output: $output"
  for line in 'VLX starting...' 'mmap second_arm_code_space: got (0x' 'mmap mmsp2_registers: got (0x' \
              'Opening framebuffers...' 'Error reading fixed information.'; do
    grep -qF "$line" <<<"$output" || fail "$cpuinfo: no \"$line\" in: $output"
  done
  if grep -q 'mmap failed!' <<<"$output"; then fail "$cpuinfo: a window was not mapped: $output"; fi
done

run_on_fake_devices "$cpuinfo_folder/other_processor"
[[ $status -eq 1 ]] || fail "other_processor: status $status, output: $output"
grep -q 'names no ARM920T' <<<"$output" || fail "other_processor: $output"
if grep -q 'mmap' <<<"$output"; then fail "other_processor: went on to map windows: $output"; fi
echo "$vlx: maps its windows on the faked devices with a 2.4 or later kernel's processor line, stops at the framebuffer," \
  "refuses another processor, EEPROM untouched"

# Standard output closed: descriptor 1 is opened on /dev/null before
# /dev/mem, whose first bytes (physical address 0) stay as they were.
run_on_fake_devices "$cpuinfo_folder/gp2x_firmware_2.4.25" closed
[[ $status -eq 1 ]] || fail "standard output closed: status $status, output: $output"
written=$(head -c 65536 "$work/dev/mem" | tr -d '\0' | head -c 200)
[[ -z "$written" ]] || fail "standard output closed: messages in physical memory: $written"
echo "$vlx: with standard output closed, physical memory holds no message"

# wait_for_run <condition>: polls until the condition holds or the run in
# the background ends; bounded by minutes only as a guard against a hang.
wait_for_run() {
  for ((tries = 0; tries < 1500; tries++)); do
    if eval "$1" || ! kill -0 $running 2>/dev/null; then return; fi
    sleep 0.2
  done
}

# Under screen_info_answer, from the stock firmware's power-on state: the
# second core held in reset with its clock off, no button pressed.
# run_answered [<signal>]: with a signal, a cartridge whose 68000 program
# spins (bra.s * at 0x802000) is there and the signal goes to qemu-arm once
# the title waits for START; sets status and output.
run_answered() {
  lay_out_devices "$cpuinfo_folder/gp2x_firmware_2.4.25"
  set_register16 $sysclkenreg 0x0FFE
  set_register16 $dualctrl940 0x0080
  set_register16 $gpio_c_levels 0xFFFF
  files=Vellicor.eeprom
  if [[ -n ${1:-} ]]; then
    { head -c $((0x2000)) /dev/zero; printf '\x60\xFE'; } >"$work/run/Vellicor.jag"
    files="Vellicor.eeprom Vellicor.jag"
  fi
  "${namespace[@]}" bash -c "$in_namespace" _ "$work" open "$answer" qemu-arm -cpu ti925t "$vlx" \
    </dev/null >"$work/output" 2>&1 &
  running=$!
  if [[ -n ${1:-} ]]; then
    wait_for_run 'grep -qF "Initialising frame rate lock..." "$work/output"'
    grep -qF 'Initialising frame rate lock...' "$work/output" || fail "$1: no title: $(cat "$work/output")"
    [[ $(register16 $sysclkenreg) -eq $((0x0FFF)) && $(register16 $dualctrl940) -eq $((0x02)) ]] ||
      fail "$1: the second core does not run at the title: sysclkenreg $(register16 $sysclkenreg)," \
        "dualctrl940 $(register16 $dualctrl940)"
    qemu=$(pgrep -x -P $running qemu-arm) || fail "$1: no qemu-arm under screen_info_answer"
    kill -s "$1" "$qemu"
  fi
  wait_for_run false
  kill -0 $running 2>/dev/null && fail "${1:-no cartridge}: no end within minutes: $(cat "$work/output")"
  status=0
  wait $running || status=$?
  running=""
  output=$(cat "$work/output")
  check_run_folder "${1:-no cartridge}" "$files"
}

# The second core held in reset with its clock off, the other clocks as they were.
check_second_core_stopped() {
  [[ $(register16 $sysclkenreg) -eq $((0x0FFE)) ]] || fail "$1: sysclkenreg $(register16 $sysclkenreg) after the end"
  [[ $(register16 $dualctrl940) -eq $((0x82)) ]] || fail "$1: dualctrl940 $(register16 $dualctrl940) after the end"
}

status=0
"${namespace[@]}" "$answer" true || status=$?
if [[ $status -eq 77 ]]; then
  echo "SKIP: ptrace is refused here: no case under screen_info_answer"
  exit 77
fi
[[ $status -eq 0 ]] || fail "screen_info_answer true: status $status"

# <signal sent at the title, none for no cartridge> <status> <lines in the output>
cases=(
  "|255|Starting second ARM...;Couldn't open rom Vellicor.jag for reading!"
  "TERM|0|Starting second ARM...;Saving EEPROM state...;Turning off second ARM...;VLX exiting..."
  "USR1|$((128 + 10))|Starting second ARM..."
)
for entry in "${cases[@]}"; do
  IFS='|' read -r signal expected lines <<<"$entry"
  name=${signal:-no cartridge}
  run_answered "$signal"
  [[ $status -eq $expected ]] || fail "$name: status $status, output: $output"
  IFS=';' read -ra wanted <<<"$lines"
  for line in "${wanted[@]}"; do
    grep -qF "$line" <<<"$output" || fail "$name: no \"$line\" in: $output"
  done
  check_second_core_stopped "$name"
done
echo "$vlx: past the framebuffers, the missing cartridge's exit, an end signal and a fatal signal at the title" \
  "stop the second core, EEPROM untouched"
