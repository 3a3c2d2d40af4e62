#!/usr/bin/env bash
# The menu's start script, vlx.gpe, started as the GP2X's menu starts a
# program (from its folder, replacing the menu's process), under a POSIX sh,
# in a private mount namespace whose /usr/gp2x holds a stub menu. For an
# emulator that ends well, one that fails and one killed by a signal: its
# standard output and standard error are appended to vlx.log beside it, and
# the script replaces itself with the menu, started from /usr/gp2x.
# Exit status 77 (skipped) where no such namespace can be made.
set -euo pipefail
script=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper/gp2x" "$work/overlay" "$work/sd"
cat >"$work/upper/gp2x/gp2xmenu" <<'MENU'
#!/bin/sh
echo "menu $$ $(pwd)" >>"$VLX_TEST_RECORD"
MENU
chmod +x "$work/upper/gp2x/gp2xmenu"
cp "$script" "$work/sd/vlx.gpe"

# In a private mount namespace, /usr/gp2x appears in an overlay of /usr.
namespace=()
for attempt in "unshare --user --map-root-user --mount" "unshare --mount"; do
  if $attempt sh -c "mount -t overlay overlay -o lowerdir=/usr,upperdir=$work/upper,workdir=$work/overlay /usr" \
       2>/dev/null; then
    read -ra namespace <<<"$attempt"
    break
  fi
done
if [[ ${#namespace[@]} -eq 0 ]]; then
  echo "SKIP: no private mount namespace with an overlay of /usr can be made here"
  exit 77
fi

# How the stub emulator ends, one case a line.
while read -r ending; do
  printf 'earlier run\n' >"$work/sd/vlx.log"
  : >"$work/record"
  cat >"$work/sd/vlx" <<STUB
#!/bin/sh
echo "emulator in \$(pwd)"
echo "emulator error" >&2
$ending
STUB
  chmod +x "$work/sd/vlx"
  status=0
  output=$(VLX_TEST_RECORD="$work/record" "${namespace[@]}" sh -c '
    set -e
    mount -t overlay overlay -o lowerdir=/usr,upperdir="$1/upper",workdir="$1/overlay" /usr
    cd "$1/sd"
    echo "script $$" >>"$VLX_TEST_RECORD"
    exec sh ./vlx.gpe' _ "$work" 2>&1) || status=$?
  [[ $status -eq 0 && -z "$output" ]] || fail "$ending: status $status, output: $output"
  # The shell may add its own words about a signal.
  expected_log=$(printf 'earlier run\nemulator in %s\nemulator error' "$work/sd")
  [[ "$(head -n 3 "$work/sd/vlx.log")" == "$expected_log" ]] || fail "$ending: vlx.log holds: $(cat "$work/sd/vlx.log")"
  read -r _ script_pid < <(grep '^script ' "$work/record")
  [[ "$(grep -c '^menu ' "$work/record")" -eq 1 ]] || fail "$ending: the menu ran not once: $(cat "$work/record")"
  grep -qx "menu $script_pid /usr/gp2x" "$work/record" ||
    fail "$ending: the menu did not replace the script from /usr/gp2x: $(cat "$work/record")"
  [[ "$(ls "$work/sd")" == "$(printf 'vlx\nvlx.gpe\nvlx.log')" ]] || fail "$ending: files beside it: $(ls "$work/sd")"
done <<'EOF_CASES'
exit 0
exit 3
kill -SEGV $$
EOF_CASES
echo "$script: logs the emulator's messages beside it and returns to the menu, whatever the emulator's status"
