#!/usr/bin/env bash
# Runs the emulator in run/, where the cartridge image "Vellicor.jag" and
# the save file "Vellicor.eeprom" live. Without a cartridge of the user's
# own there, the demo cartridge built from cartridges/demo.s is copied in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/run"
cd "$root/run"
if [[ ! -e Vellicor.jag && -f "$root/build/cartridges/demo.jag" ]]; then
  cp "$root/build/cartridges/demo.jag" Vellicor.jag
  echo "run: no Vellicor.jag in run/; copied in the demo cartridge"
fi
exec "$root/build/vlx"
