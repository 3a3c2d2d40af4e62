#!/usr/bin/env bash
# Runs the emulator in run/, where the cartridge image "Vellicor.jag" and
# the save file "Vellicor.eeprom" live. Without a cartridge of the user's
# own there, the showcase cartridge built from cartridges/showcase.s is
# copied in; a copy that this script made (its checksum is kept in
# run/.provided) is brought up to date. Any other cartridge there is the
# user's own, whatever its content, and is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
showcase="$root/build/cartridges/showcase.jag"
mkdir -p "$root/run"
cd "$root/run"
provided() {
  [[ -f .provided && -f Vellicor.jag ]] && [[ "$(sha256sum <Vellicor.jag)" == "$(cat .provided)" ]]
}
if [[ -f "$showcase" ]] && { [[ ! -e Vellicor.jag ]] || provided; }; then
  if ! cmp -s "$showcase" Vellicor.jag 2>/dev/null; then
    cp "$showcase" Vellicor.jag
    echo "run: no cartridge of your own in run/; copied in the showcase cartridge"
  fi
  sha256sum <Vellicor.jag >.provided
fi
exec "$root/build/vlx"
