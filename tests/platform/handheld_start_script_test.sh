#!/usr/bin/env bash
# The menu's start script, vlx.gpe, started as the GP2X's menu starts a
# program (from its folder, replacing the menu's process) and by a path from
# another folder, under the system's sh and BusyBox's shells, in a private
# mount namespace whose /usr/gp2x holds a stub menu. The card's folder has a
# space in its name. For an emulator that ends well, one that fails and one
# killed by a signal, on a writable card and on a read-only one: the
# emulator runs once, from the card's folder; its standard output and
# standard error are appended to vlx.log beside it where the card can be
# written; and the script replaces itself with the menu, started from
# /usr/gp2x.
# Exit status 77 (skipped) where no such namespace can be made.
set -euo pipefail
script=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }

# Forms that some of the firmware's BusyBox shells lack.
if grep -Eq '\$\{[^}]*[%#]' "$script"; then
  fail "the script trims a variable with \${...%...} or \${...#...}"
fi
if grep -Ewq 'case|esac' "$script"; then
  fail "the script uses case"
fi

shells=(sh)
if command -v busybox >/dev/null; then
  shells+=("busybox sh")
  if busybox --list | grep -qx hush; then
    shells+=("busybox hush")
  else
    echo "busybox has no hush here: not run under it"
  fi
else
  echo "busybox is not installed: the script runs under sh only"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
card="$work/sd card"
mkdir -p "$work/upper/gp2x" "$work/overlay" "$card"
cat >"$work/upper/gp2x/gp2xmenu" <<'MENU'
#!/bin/sh
echo "menu $$ $(pwd)" >>"$VLX_TEST_RECORD"
MENU
chmod +x "$work/upper/gp2x/gp2xmenu"
cp "$script" "$card/vlx.gpe"

# In a private mount namespace, /usr/gp2x appears in an overlay of /usr,
# and the card is made read-only where asked (a bind mount of it onto
# itself, remounted read-only: as the namespace's root, file modes alone
# would not stop writes).
# shellcheck disable=SC2016 # expanded by the namespace's sh
setup='
  set -e
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$1/upper,workdir=$1/overlay" /usr
  if [ "$3" = read-only ]; then
    mount --bind "$2" "$2"
    mount -o remount,ro,bind "$2"
  fi'
namespace=()
for attempt in "unshare --user --map-root-user --mount" "unshare --mount"; do
  if $attempt sh -c "$setup" _ "$work" "$card" read-only 2>/dev/null; then
    read -ra namespace <<<"$attempt"
    break
  fi
done
if [[ ${#namespace[@]} -eq 0 ]]; then
  echo "SKIP: no private mount namespace with an overlay of /usr and a read-only bind mount can be made here"
  exit 77
fi

runs=0
for shell in "${shells[@]}"; do
  # How the stub emulator ends, whether the card can be written, and how the
  # script is started: from its folder, as the menu does, or by its path
  # from the root folder (an underscore stands for a space).
  while read -r ending mode start; do
    ending=${ending//_/ }
    what="$shell, $ending, $mode card, started from $start"
    printf 'earlier run\n' >"$card/vlx.log"
    : >"$work/record"
    cat >"$card/vlx" <<STUB
#!/bin/sh
echo "emulator \$\$ \$(pwd)" >>"\$VLX_TEST_RECORD"
echo "emulator in \$(pwd)"
echo "emulator error" >&2
$ending
STUB
    chmod +x "$card/vlx"
    status=0
    # shellcheck disable=SC2016
    output=$(VLX_TEST_RECORD="$work/record" "${namespace[@]}" sh -c "$setup"'
      echo "script $$" >>"$VLX_TEST_RECORD"
      if [ "$4" = folder ]; then
        cd "$2"
        exec $5 ./vlx.gpe
      fi
      cd /
      exec $5 "$2/vlx.gpe"' _ "$work" "$card" "$mode" "$start" "$shell" 2>&1) || status=$?
    # A shell may print words of its own about a child killed by a signal.
    if [[ $ending == kill* ]]; then
      output=$(grep -Eiv 'segmentation fault|signal' <<<"$output" || true)
      log=$(grep -Eiv 'segmentation fault|signal' "$card/vlx.log" || true)
    else
      log=$(<"$card/vlx.log")
    fi
    [[ $status -eq 0 && -z $output ]] || fail "$what: status $status, output: $output"
    # Where the card can be written, the emulator's messages follow the
    # earlier run's; else the log is left as it was.
    expected_log='earlier run'
    if [[ $mode == writable ]]; then
      expected_log=$(printf 'earlier run\nemulator in %s\nemulator error' "$card")
    fi
    [[ $log == "$expected_log" ]] || fail "$what: vlx.log holds: $(cat "$card/vlx.log")"

    # The script, the emulator once from the card's folder, then the menu
    # once, in the script's process, from /usr/gp2x.
    mapfile -t record <"$work/record"
    [[ ${#record[@]} -eq 3 && ${record[0]} =~ ^script\ ([0-9]+)$ ]] ||
      fail "$what: record: $(cat "$work/record")"
    script_pid=${BASH_REMATCH[1]}
    [[ ${record[1]} =~ ^emulator\ [0-9]+\ (.*)$ && ${BASH_REMATCH[1]} == "$card" ]] ||
      fail "$what: the emulator did not run once from the card's folder: $(cat "$work/record")"
    [[ ${record[2]} == "menu $script_pid /usr/gp2x" ]] ||
      fail "$what: the menu did not replace the script from /usr/gp2x: $(cat "$work/record")"
    [[ "$(ls "$card")" == "$(printf 'vlx\nvlx.gpe\nvlx.log')" ]] || fail "$what: files beside it: $(ls "$card")"
    runs=$((runs + 1))
  done <<'EOF_CASES'
exit_0          writable  folder
exit_3          writable  folder
kill_-SEGV_$$   writable  folder
exit_0          read-only folder
exit_3          read-only folder
kill_-SEGV_$$   read-only folder
exit_0          writable  root
exit_3          read-only root
kill_-SEGV_$$   writable  root
EOF_CASES
done
shell_list=$(IFS=,; echo "${shells[*]}")
echo "$script: $runs runs under $shell_list: the emulator runs once from the card's folder, its messages logged beside it where the card is writable, and the menu returns"
